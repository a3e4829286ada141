#include "game/GameSetup.h"

#include "engine/core/World.h"
#include "game/player/DriveVehicle.h"
#include "game/player/OnFootSetup.h"
#include "game/ui/TouchPanel.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/TrackDrive.h"

namespace game {

std::function<void(engine::Scene&)> GameSetup::install(engine::World& world, ControlMode controlMode) {
    OnFootSetup::install(world);
    CarTemplates::registerAll(world.templates());
    DriveVehicle::install(world);  // puts the entry records on the car templates
    TrackDrive::install(world);
    return [controlMode](engine::Scene& scene) {
        if (OnFootSetup::addTo(scene) != nullptr && controlMode == ControlMode::touch) TouchPanel::build(scene);
    };
}

}  // namespace game
