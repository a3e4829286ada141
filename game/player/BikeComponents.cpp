#include "game/player/BikeComponents.h"

#include "engine/core/Transform.h"
#include "game/player/CarComponents.h"

namespace game {

void BikeComponents::start() { seatedDriver = CarComponents::seatDriver(*this, DriversArray); }

void BikeComponents::update() {
    engine::Transform* rider = seatedDriver.get();
    if (rider == nullptr || driving) return;
    // The rider falls from where he sat.
    CarComponents::throwDriver(*this, *rider, deathSoundClips, nullptr);
    seatedDriver.reset();
}

}  // namespace game
