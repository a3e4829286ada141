#pragma once

#include "content/models/HumanModel.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

struct BikeDesign {
    engine::Vec4 colour{0.1f, 0.22f, 0.55f, 1};  // r, g, b, a 0..1: material "BikeBody"
    float mass = 220;                            // kg
    float wheelRadius = 0.3f;                    // m
    bool withRider = true;                       // an inactive seated rider among "Drivers"
    HumanLook riderLook = HumanModel::pedestrianLook(1);
};

// A motorbike built from primitives, 2.1 m long. Root (tag "Vehicle", layer "Vehicle",
// a rigid body; origin on the ground between the wheels, facing +Z) with:
//   Body                   the body model (tank, seat, engine), its origin at the back
//                          wheel's contact with the ground: it leans about the line
//                          through the tyres and lifts its front about the back wheel
//   Body/AxleFront, Body/AxleBack  the fork and the swing arm, moved with the suspension,
//                          each at its wheel's centre
//   Body/AxleFront/WheelFront, Body/AxleBack/WheelBack  wheel models with sphere colliders
//                          of their own, disabled
//   BodyCollider           the body's box collider
//   Body/Handlebar         the handlebar, turned about its Y axis with the steering
//   Body/Handlebar/RightHand, LeftHand   the rider's hand targets on the grips
//   Body/RightFoot, LeftFoot             the rider's foot pegs
//   Body/PassengerRightHand, PassengerLeftHand, PassengerRightFoot, PassengerLeftFoot
//   Body/BrakeLight        a point light, intensity 0, off
//   Body/SitPoint, Body/PassengerSitPoint   the seats; a seated figure's root goes here
//   PassengerTrigger       the companion's trigger beside the pillion
//   CameraViews/ViewBehind, ViewRider   camera view points
//   Drivers/Rider          (when withRider) an inactive seated figure
// The get-on trigger belongs to the riding code, which adds it where it wants it.
// Without a controller the body is kinematic: the bike stands as scenery.
class BikeModel {
public:
    static engine::GameObject& build(engine::Scene& scene, const BikeDesign& design);
};

}  // namespace content
