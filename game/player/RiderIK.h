#pragma once

#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

// The pinning procedure shared by the rider and seated inverse-kinematics components.
// Call both from onAnimatorIK, weights first; the animator solves the limbs after the pass.
class RiderIK {
public:
    // Full position and rotation weight on the right hand, left hand, right foot and left foot.
    static void setFullWeights(engine::Animator& animator);
    // Each limb goal takes its target's world position and rotation.
    static void pinGoals(engine::Animator& animator, const engine::Transform& leftHand,
                         const engine::Transform& rightHand, const engine::Transform& rightFoot,
                         const engine::Transform& leftFoot);

    // The gated procedure of the rider and seated members: nothing without an animator or
    // while `sitting` is false; otherwise full weights and the four goals pinned to
    // `points` (rightHand, leftHand, rightFoot, leftFoot). The targets are resolved before
    // any goal is touched, so a missing one pins nothing (and aborts the pass).
    template <class Points>
    static void pinWhileSitting(const engine::Ref<engine::Animator>& ikAnimator, bool sitting, const Points& points) {
        engine::Animator* animator = ikAnimator.get();
        if (animator == nullptr || !sitting) return;
        const engine::Transform& leftHand = *points.leftHand;
        const engine::Transform& rightHand = *points.rightHand;
        const engine::Transform& rightFoot = *points.rightFoot;
        const engine::Transform& leftFoot = *points.leftFoot;
        setFullWeights(*animator);
        pinGoals(*animator, leftHand, rightHand, rightFoot, leftFoot);
    }
};

}  // namespace game
