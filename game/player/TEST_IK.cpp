/*
 * Drives an animator's pose from scene transforms: the animator is looked up once at creation, and
 * each inverse-kinematics pass then sets full weights, the body's position and rotation, and
 * finally the limb goals.
 */
#include "game/player/TEST_IK.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/player/RiderIK.h"

namespace game {

void TEST_IK::awake() { ikAnimator = gameObject().getComponent<engine::Animator>(); }

void TEST_IK::onAnimatorIK(int /*layer*/) {
    engine::Animator* animator = ikAnimator.get();
    if (animator == nullptr) return;
    // Resolved before any goal is touched: a missing target pins nothing.
    engine::Transform& spine = *IKPoints._Spine;
    engine::Transform& leftHand = *IKPoints.leftHand;
    engine::Transform& rightHand = *IKPoints.rightHand;
    engine::Transform& rightFoot = *IKPoints.rightFoot;
    engine::Transform& leftFoot = *IKPoints.leftFoot;
    RiderIK::setFullWeights(*animator);
    animator->setBodyPosition(spine.position());
    animator->setBodyRotation(spine.rotation());
    // All four limbs share one type, so a swapped pair would still compile: hands go left then
    // right, feet right then left.
    RiderIK::pinGoals(*animator, leftHand, rightHand, rightFoot, leftFoot);
}

}  // namespace game
