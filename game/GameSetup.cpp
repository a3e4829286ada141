#include "game/GameSetup.h"

#include "engine/core/World.h"
#include "game/player/OnFootSetup.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/TrackDrive.h"

namespace game {

std::function<void(engine::Scene&)> GameSetup::install(engine::World& world) {
    CarTemplates::registerAll(world.templates());
    OnFootSetup::install(world);
    TrackDrive::install(world);
    return [](engine::Scene& scene) { OnFootSetup::addTo(scene); };
}

}  // namespace game
