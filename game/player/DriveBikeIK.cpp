#include "game/player/DriveBikeIK.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "game/player/RiderIK.h"

namespace game {

void DriveBikeIK::awake() { ikAnimator = gameObject().getComponent<engine::Animator>(); }

void DriveBikeIK::onAnimatorIK(int /*layer*/) {
    engine::Animator* animator = ikAnimator.get();
    if (animator == nullptr || !IsSitting) return;
    // Resolved before any goal is touched: a missing target pins nothing.
    engine::Transform& leftHand = *IKPoints.leftHand;
    engine::Transform& rightHand = *IKPoints.rightHand;
    engine::Transform& rightFoot = *IKPoints.rightFoot;
    engine::Transform& leftFoot = *IKPoints.leftFoot;
    RiderIK::setFullWeights(*animator);
    RiderIK::pinGoals(*animator, leftHand, rightHand, rightFoot, leftFoot);
}

}  // namespace game
