/*
 * Keeps a running tally of the population, one entry per minute of level time. spawned and removed
 * add to the current minute, while lateUpdate samples the manager's live counts into the extremes.
 * Both go through thisMinute, which adds entries as time passes.
 */
#include "game/traffic/PopulationRecord.h"

#include <algorithm>
#include <fstream>

#include <unistd.h>

#include "engine/core/Time.h"
#include "game/traffic/AIContoller.h"

namespace game {

void PopulationRecord::awake() { current = this; }

void PopulationRecord::onDestroy() {
    // Another record may have taken over current in its awake before this one goes, and that one
    // must stay.
    if (current.get() == this) current = nullptr;
}

namespace {
// Resident memory of this process from the system's process table; 0 where there is none.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    // The first two fields of statm are total and resident size in pages, hence the page size
    // below.
    if (!(statm >> size >> resident)) return 0;
    return resident * double(sysconf(_SC_PAGESIZE));
}
}  // namespace

PopulationRecord::Minute& PopulationRecord::thisMinute() {
    const size_t minute = size_t(std::max(0.0, time().timeSinceLevelLoad()) / 60.0);
    // Fills in skipped minutes too: at 185 s the index is 3, so a list of one entry grows by
    // three, each with the memory read now.
    while (minutes_.size() <= minute) {
        minutes_.emplace_back();
        minutes_.back().residentBytes = residentBytes();
    }
    return minutes_[minute];
}

void PopulationRecord::spawned(bool vehicle) { ++(vehicle ? thisMinute().spawnedVehicles : thisMinute().spawnedHumans); }

void PopulationRecord::removed(bool vehicle) { ++(vehicle ? thisMinute().removedVehicles : thisMinute().removedHumans); }

void PopulationRecord::lateUpdate() {
    thisMinute();  // a minute in which nothing came or went is listed too
    const AIContoller* manager = AIContoller::manager.get();
    if (manager == nullptr) return;
    extremes_.minVehicles = std::min(extremes_.minVehicles, manager->currentVehicles);
    extremes_.maxVehicles = std::max(extremes_.maxVehicles, manager->currentVehicles);
    extremes_.minHumans = std::min(extremes_.minHumans, manager->currentHumans);
    extremes_.maxHumans = std::max(extremes_.maxHumans, manager->currentHumans);
}

}  // namespace game
