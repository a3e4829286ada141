/*
 * On each animator pass, hands the companion's sitting flag and limb targets to the pinning
 * routine in RiderIK.
 */
#include "game/companion/GirlSitIK.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "game/player/RiderIK.h"

namespace game {

void GirlSitIK::awake() { ikAnimator = gameObject().getComponent<engine::Animator>(); }

void GirlSitIK::onAnimatorIK(int /*layer*/) { RiderIK::pinWhileSitting(ikAnimator, IsSitting, IKPoints); }

}  // namespace game
