#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class VehicleControl;

// Records a car's drive for the run report: its top speed, the distance it covered and
// its path, one point every `sampleSeconds` of level time (and the first one at start).
// Sits on the car's root beside its VehicleControl, which it requires.
class DriveRecorder : public engine::Component {
public:
    struct Sample {
        float time;  // s of level time
        engine::Vec3 position;
        float speed;  // the controller's speed measure
        int gear;
    };

    float sampleSeconds = 0.5f;  // s between path points; values <= 0 sample every physics step

    float topSpeed() const { return topSpeed_; }
    float distance() const { return distance_; }  // m along the ground, summed per step
    const std::vector<Sample>& path() const { return path_; }
    // {"topSpeed", "distance", "path": [{"t", "x", "y", "z", "speed", "gear"}, ...]}
    nlohmann::json report() const;

    void start() override;
    void fixedUpdate() override;

private:
    void sample(const VehicleControl& car);

    engine::Required<VehicleControl> car_;
    std::vector<Sample> path_;
    engine::Vec3 last_{0};
    float topSpeed_ = 0;
    float distance_ = 0;
    double nextSample_ = 0;
};

}  // namespace game
