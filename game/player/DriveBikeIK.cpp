/*
 * On each animator pass, hands the rider's sitting flag and limb targets to the pinning routine in
 * RiderIK.
 */
#include "game/player/DriveBikeIK.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "game/player/RiderIK.h"

namespace game {

void DriveBikeIK::awake() { ikAnimator = gameObject().getComponent<engine::Animator>(); }

void DriveBikeIK::onAnimatorIK(int /*layer*/) { RiderIK::pinWhileSitting(ikAnimator, IsSitting, IKPoints); }

}  // namespace game
