/*
 * Drives a figure's hands and feet to given targets through the animator's IK goals. One method
 * sets how strongly the goals act, the other where they are, and both cover the same four limbs.
 */
#include "game/player/RiderIK.h"

#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"

namespace game {

using engine::AvatarIKGoal;

void RiderIK::setFullWeights(engine::Animator& animator) {
    for (AvatarIKGoal goal : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot,
                              AvatarIKGoal::LeftFoot}) {
        animator.setIKPositionWeight(goal, 1);
        animator.setIKRotationWeight(goal, 1);
    }
}

// All four targets share one type, so swapped arguments still compile; note that the left hand
// comes first but the right foot does.
void RiderIK::pinGoals(engine::Animator& animator, const engine::Transform& leftHand,
                       const engine::Transform& rightHand, const engine::Transform& rightFoot,
                       const engine::Transform& leftFoot) {
    const auto pin = [&](AvatarIKGoal goal, const engine::Transform& target) {
        animator.setIKPosition(goal, target.position());
        animator.setIKRotation(goal, target.rotation());
    };
    pin(AvatarIKGoal::LeftHand, leftHand);
    pin(AvatarIKGoal::RightHand, rightHand);
    pin(AvatarIKGoal::RightFoot, rightFoot);
    pin(AvatarIKGoal::LeftFoot, leftFoot);
}

}  // namespace game
