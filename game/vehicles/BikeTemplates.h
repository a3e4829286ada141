#pragma once

#include "game/traffic/VehicleStatus.h"

namespace engine {
class GameObject;
class TemplateLibrary;
}  // namespace engine

namespace game {

class BikeControl;

// The game's drivable motorbike: the content's bike model with its controller, traffic
// record, sounds, wheel particles, surfaces and a dynamic body.
class BikeTemplates {
public:
    // kg, the mass equip() gives both wheel colliders (the records' default of 1000 would
    // turn as if the 220 kg bike carried 500 kg more at each axle).
    static constexpr float kWheelMass = 60;

    // Adds an AIVehicle (in `status`), a BikeControl and the bike's audio sources to a bike
    // root whose children are named as content::BikeModel names them, and makes its body
    // dynamic. Call before the bike's start step, e.g. in its template.
    static BikeControl& equip(engine::GameObject& bike, VehicleStatus status);

    // Registers the rideable "Motorbike" (parked, engine off, with its entry record and
    // handle trigger) in place of the bare model. Call at start-up before the scenes are
    // registered.
    static void registerAll(engine::TemplateLibrary& library);
};

}  // namespace game
