#pragma once

#include <vector>

#include "engine/core/Template.h"
#include "game/traffic/VehicleStatus.h"
#include "game/vehicles/CarRecords.h"

namespace engine {
class GameObject;
class TemplateLibrary;
}  // namespace engine

namespace game {

class VehicleControl;

// How one car is fitted out for driving.
struct CarFitting {
    VehicleStatus status = VehicleStatus::Player;  // the occupancy state the car starts in
    float wheelRadius = 0.4f;                      // m, the wheel models' radius
};

// The game's drivable cars: the content's car models with their controller, traffic
// record, sounds, wheel particles and surfaces.
class CarTemplates {
public:
    // The per-wheel particle object: a particle system that starts switched off.
    static engine::TemplateRef wheelParticleTemplate();
    // The ground kinds of the game's scenes ("street", "grass", "sand") with their sounds
    // and particle colours.
    static std::vector<HitGround> surfaces();

    // Adds an AIVehicle, a VehicleControl and the car's audio sources to a car root whose
    // children are named as the content's car model names them: wheel models "WheelFR",
    // "WheelFL", "WheelBR", "WheelBL" (direct children), "BrakeLightLeft/Right",
    // "ReverseLightLeft/Right" and "SteeringColumn/SteeringWheel" (lights and steering
    // wheel may be missing). Call before the car's start step, e.g. in its template.
    static VehicleControl& equip(engine::GameObject& car, const CarFitting& fitting);

    // Registers the drivable "CarHatchback", "CarSedan" and "CarVan" (parked, engine off)
    // in place of the bare models. Call at start-up before the scenes are registered.
    static void registerAll(engine::TemplateLibrary& library);
};

}  // namespace game
