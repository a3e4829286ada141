/*
 * Mixes sampled poses bone by bone, and chains or undoes movements of the root.
 */
#include "engine/animation/Pose.h"

namespace engine {

void Pose::blendToward(const Pose& other, float w) {
    // Negated so that a NaN weight also leaves the pose alone.
    if (!(w > 0)) return;
    if (w >= 1) {
        *this = other;
        return;
    }
    for (size_t i = 0; i < kHumanBoneCount; ++i)
        rotations[i] = math::slerp(rotations[i], other.rotations[i], w);
    hipsOffset += (other.hipsOffset - hipsOffset) * w;
}

RootDelta RootDelta::then(const RootDelta& next) const {
    return {position + math::angleAxis(yaw, math::kUp) * next.position, yaw + next.yaw};
}

RootDelta RootDelta::inverse() const {
    // The displacement is turned back too, so then() with the inverse cancels out.
    return {math::angleAxis(-yaw, math::kUp) * -position, -yaw};
}

}  // namespace engine
