#include "game/player/GameControl.h"

#include "engine/core/Math.h"
#include "engine/core/Time.h"

namespace game {

void GameControl::GetInVehicle() {
    if (lockTimer != 0) return;
    driving = true;
    lockTimer = kLockSeconds;
}

void GameControl::GetOutVehicle() {
    if (lockTimer != 0) return;
    driving = false;
    lockTimer = kLockSeconds;
}

void GameControl::resetCommands() {
    accelFwd = accelBack = steerAmount = 0;
    shift = brake = driving = jump = false;
}

void GameControl::awake() { manager = this; }  // a later hub replaces an earlier one

void GameControl::update() {
    // Lands on exactly 0, which is what the request handlers test for.
    lockTimer = engine::math::moveTowards(lockTimer, 0.0f, time().deltaTime());
}

void GameControl::onDestroy() {
    if (manager.get() == this) manager = nullptr;
}

}  // namespace game
