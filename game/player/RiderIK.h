#pragma once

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
};

}  // namespace game
