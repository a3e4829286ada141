#include "game/traffic/CountedMark.h"

#include <algorithm>

#include "game/traffic/AIContoller.h"
#include "game/traffic/PopulationRecord.h"

namespace game {

void CountedMark::release() {
    if (released_) return;
    released_ = true;
    // Without a manager (its scene is going) there is nothing left to keep true.
    AIContoller* manager = AIContoller::manager.get();
    if (manager == nullptr) return;
    if (human) manager->currentHumans = std::max(0, manager->currentHumans - 1);
    if (vehicle) manager->currentVehicles = std::max(0, manager->currentVehicles - 1);
    if (PopulationRecord* record = PopulationRecord::current.get()) {
        if (human) record->removed(false);
        if (vehicle) record->removed(true);
    }
}

}  // namespace game
