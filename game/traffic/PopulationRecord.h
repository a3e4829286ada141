#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace game {

// What the population did, for run reports and soaks: objects made and gone per minute of
// level time, the extremes the live counts reached and the process's resident memory at the
// start of each minute. CreateAI and CountedMark tell it.
class PopulationRecord : public engine::Component {
public:
    struct Minute {
        int spawnedVehicles = 0;
        int spawnedHumans = 0;
        int removedVehicles = 0;
        int removedHumans = 0;
        double residentBytes = 0;  // the process's resident memory when the minute began (0: unknown)
    };
    struct Extremes {
        int32_t minVehicles = 0;
        int32_t maxVehicles = 0;
        int32_t minHumans = 0;
        int32_t maxHumans = 0;
    };

    static inline engine::Ref<PopulationRecord> current;  // of the running scene, if any

    void spawned(bool vehicle);
    void removed(bool vehicle);
    const std::vector<Minute>& minutes() const { return minutes_; }
    const Extremes& extremes() const { return extremes_; }

    void awake() override;
    void lateUpdate() override;  // samples the live counts once per frame
    void onDestroy() override;

private:
    Minute& thisMinute();
    std::vector<Minute> minutes_;
    Extremes extremes_;
};

}  // namespace game
