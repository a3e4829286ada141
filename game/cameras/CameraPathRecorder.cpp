/*
 * Resamples the watched position from uneven frames onto a fixed time grid, keeping the previous
 * frame's time and place to interpolate from.
 */
#include "game/cameras/CameraPathRecorder.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void CameraPathRecorder::lateUpdate() {
    const engine::Transform* t = watched.get();
    if (t == nullptr || !(sampleSeconds > 0)) return;
    const double now = time().timeSinceLevelLoad();
    const engine::Vec3 here = t->position();
    // The first frame has no predecessor, so it stands in as its own; the span is then 0 and a
    // sample due now takes this position.
    if (!seen_) {
        seen_ = true;
        lastTime_ = now;
        last_ = here;
    }
    // Every multiple of sampleSeconds from the first frame on, up to now.
    if (nextIndex_ == 0) nextIndex_ = int64_t(std::ceil(lastTime_ / sampleSeconds - 1e-6));
    // Multiplying the index avoids the drift of a running sum, and one long frame can yield
    // several samples.
    for (double next = double(nextIndex_) * sampleSeconds; next <= now + 1e-6; next = double(++nextIndex_) * sampleSeconds) {
        const double span = now - lastTime_;
        const float f = span > 0 ? float((next - lastTime_) / span) : 1.0f;
        path_.push_back({float(next), engine::math::lerp(last_, here, f)});
    }
    lastTime_ = now;
    last_ = here;
}

nlohmann::json CameraPathRecorder::report() const {
    nlohmann::json out = nlohmann::json::array();
    for (const Sample& s : path_)
        out.push_back({{"t", s.time}, {"x", s.position.x}, {"y", s.position.y}, {"z", s.position.z}});
    return out;
}

}  // namespace game
