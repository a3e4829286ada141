#pragma once

#include <array>

#include "engine/animation/HumanBone.h"
#include "engine/core/Math.h"

namespace engine {

// One sampled pose of the rig: each bone's local rotation relative to its rest pose, and
// the hips' offset from their rest position (in the hips' parent frame, metres).
struct Pose {
    std::array<Quat, kHumanBoneCount> rotations;
    Vec3 hipsOffset{0};

    Pose() { rotations.fill(math::identity()); }

    // this = this * (1 - w) + other * w, rotations along the shortest path.
    void blendToward(const Pose& other, float w);
};

// The root's movement between two moments of a motion: a turn about the character's up
// axis and a displacement, both in the character's frame at the first moment.
struct RootDelta {
    Vec3 position{0};   // m, x right, y up, z forward of the character
    float yaw = 0;      // degrees, positive turns right

    // The delta of doing `this` and then `next` (next is in the frame reached by this).
    RootDelta then(const RootDelta& next) const;
    RootDelta inverse() const;
    RootDelta scaled(float w) const { return {position * w, yaw * w}; }
};

}  // namespace engine
