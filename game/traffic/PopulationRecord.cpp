#include "game/traffic/PopulationRecord.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/traffic/AIContoller.h"

namespace game {

void PopulationRecord::awake() { current = this; }

void PopulationRecord::onDestroy() {
    if (current.get() == this) current = nullptr;
}

PopulationRecord::Minute& PopulationRecord::thisMinute() {
    const size_t minute = size_t(std::max(0.0, time().timeSinceLevelLoad()) / 60.0);
    if (minutes_.size() <= minute) minutes_.resize(minute + 1);
    return minutes_[minute];
}

void PopulationRecord::spawned(bool vehicle) { ++(vehicle ? thisMinute().spawnedVehicles : thisMinute().spawnedHumans); }

void PopulationRecord::removed(bool vehicle) { ++(vehicle ? thisMinute().removedVehicles : thisMinute().removedHumans); }

void PopulationRecord::lateUpdate() {
    const AIContoller* manager = AIContoller::manager.get();
    if (manager == nullptr) return;
    extremes_.minVehicles = std::min(extremes_.minVehicles, manager->currentVehicles);
    extremes_.maxVehicles = std::max(extremes_.maxVehicles, manager->currentVehicles);
    extremes_.minHumans = std::min(extremes_.minHumans, manager->currentHumans);
    extremes_.maxHumans = std::max(extremes_.maxHumans, manager->currentHumans);
}

}  // namespace game
