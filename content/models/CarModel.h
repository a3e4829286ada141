#pragma once

#include "content/models/HumanModel.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

enum class CarBody { Hatchback, Sedan, Van };

// Outer sizes of a body shape, in metres.
struct CarDimensions {
    float length = 4.2f;       // bumper to bumper
    float width = 1.8f;        // without mirrors
    float height = 1.45f;      // ground to roof
    float wheelBase = 2.7f;    // front axle to back axle
    float wheelRadius = 0.34f;
    float wheelWidth = 0.22f;
    float beltLine = 0.85f;    // top of the doors, where the windows start
};

struct CarDesign {
    CarBody body = CarBody::Sedan;
    engine::Vec4 bodyColour{0.7f, 0.08f, 0.07f, 1};  // r, g, b, a 0..1: material "CarBody"
    float mass = 1200;                                // kg
    // A seated driver figure among the car's inactive "Drivers" (for traffic cars the game
    // picks and seats one). Parked cars have none.
    bool withDriver = true;
    HumanLook driverLook = HumanModel::pedestrianLook(3);
};

// A car built from primitives. Root (tag "Vehicle", layer "Vehicle", a rigid body; origin
// on the ground under the middle of the car, facing +Z) with these children:
//   Body, Trim             the body (material "CarBody", colour per car) with its box
//                          colliders, and glass, bumpers and lamp lenses
//   WheelFR WheelFL WheelBR WheelBL   wheel models, direct children, centred on their axles
//   SteeringColumn/SteeringWheel      the steering wheel, turned about its own Z axis
//   DoorLeft, DoorRight    door pivots at the front hinges: closed at Euler (0, 0, 0), the
//                          driver's (left) door opens to (0, 45, 0), the passenger's to (0, -45, 0)
//   HeadlightLeft/Right (spot lights, off), BrakeLightLeft/Right and ReverseLightLeft/Right
//                          (point lights, intensity 0, off)
//   HandleTrigger          beside the driver's door: a trigger box tagged "HandleTrigger",
//                          its origin on the ground and facing the car
//   SitPoint               the driver's seat; the seated figure's root goes here
//   GirlTrigger, GirlSitPoint   the companion's trigger by the passenger door and her seat
//   CameraViews/ViewBehind, ViewBonnet, ViewDriver   camera view points
//   Drivers/Driver         (when withDriver) an inactive seated figure
class CarModel {
public:
    static CarDimensions dimensions(CarBody body);
    static engine::GameObject& build(engine::Scene& scene, const CarDesign& design);
};

}  // namespace content
