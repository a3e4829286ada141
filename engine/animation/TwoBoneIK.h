#pragma once

#include <span>

#include "engine/core/Math.h"

namespace engine {

class Transform;

// Turns a three-joint limb (upper, lower, end: shoulder-elbow-hand, hip-knee-foot) so
// that the end joint reaches a target, keeping the bone lengths.
class TwoBoneIK {
public:
    struct Goal {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        float positionWeight = 1;  // 0..1: 0 keeps the end where it is
        float rotationWeight = 0;  // 0..1: 1 gives the end bone `rotation` in world space
        // Direction the middle joint should bend toward when the limb is straight and the
        // animation gives no bend of its own (knees forward, elbows back).
        Vec3 bendHint{0, 0, 1};
    };

    // World poses of the three joints and of the upper joint's parent, when the caller
    // already knows them (the animator works them out for a whole rig at once).
    struct LimbPose {
        Vec3 upperPosition{0}, lowerPosition{0}, endPosition{0};
        Quat parentRotation{1, 0, 0, 0}, upperRotation{1, 0, 0, 0}, lowerRotation{1, 0, 0, 0},
            endRotation{1, 0, 0, 0};
    };

    // A target within reach is met exactly; beyond reach the limb is stretched straight
    // toward it; closer than the limb can fold, the end stops at the shortest distance
    // it can reach along the same line. The bend plane is taken from the current pose.
    // Limbs with a zero-length bone, and non-finite goals, are left alone.
    static void solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal);
    // The same from known world poses; `lower` must be a direct child of `upper` and
    // `end` of `lower`. Only the three local rotations are written.
    static void solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal,
                      const LimbPose& pose);

    // Where a limb hangs, for a rig whose world poses are worked out with quaternions: the
    // world pose of the upper joint's parent and the local poses of the three joints, each
    // hanging unscaled from the one before, in a rig scaled evenly by `scale`. A joint's
    // world position is its parent's plus the parent's rotation of its local position
    // times `scale`; its world rotation the parent's times its local one.
    struct HangingPose {
        Vec3 parentPosition{0};
        Quat parentRotation{1, 0, 0, 0};
        float scale = 1;
        Vec3 upperPosition{0}, lowerPosition{0}, endPosition{0};  // local
        Quat upperRotation{1, 0, 0, 0}, lowerRotation{1, 0, 0, 0}, endRotation{1, 0, 0, 0};
    };

    // A limb for solving several at once: from known world poses as above (`pose`), or
    // from where it hangs (`hangingPose`, when `hanging`).
    struct Limb {
        Transform* upper = nullptr;
        Transform* lower = nullptr;
        Transform* end = nullptr;
        Goal goal;
        bool hanging = false;
        LimbPose pose;
        HangingPose hangingPose;
    };
    // Solves the limbs four at a time side by side (a rig's hands and feet in one go): each
    // limb gets the very rotations it gets solved alone. The limbs must not share a joint,
    // nor hang from another's joints.
    static void solve(std::span<const Limb> limbs);
};

}  // namespace engine
