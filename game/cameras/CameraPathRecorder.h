#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// Records where a camera went, for the run report and for comparing runs at different
// frame rates: the watched transform's world position at every multiple of
// `sampleSeconds` of level time, interpolated between the two frames round that time
// (so the samples of a 30 and a 60 frames-a-second run fall at the same times).
//
// Runs after every frame; add it after the camera's own component so that it sees the
// frame's placement. Without a watched transform it records nothing.
class CameraPathRecorder : public engine::Component {
public:
    struct Sample {
        float time;  // s of level time
        engine::Vec3 position;
    };

    engine::Ref<engine::Transform> watched;
    float sampleSeconds = 0.2f;  // s between samples (a whole number of frames at 30 and 60 a second); <= 0: none

    const std::vector<Sample>& path() const { return path_; }
    // [{"t", "x", "y", "z"}, ...]
    nlohmann::json report() const;

    void lateUpdate() override;

private:
    std::vector<Sample> path_;
    bool seen_ = false;
    int64_t nextIndex_ = 0;  // the next sample is at nextIndex_ x sampleSeconds; 0: not chosen yet
    double lastTime_ = 0;
    engine::Vec3 last_{0};
};

}  // namespace game
