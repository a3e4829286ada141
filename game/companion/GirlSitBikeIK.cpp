/*
 * Finds the animator at creation and passes it, the flag and the targets to RiderIK in each pass.
 */
#include "game/companion/GirlSitBikeIK.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "game/player/RiderIK.h"

namespace game {

void GirlSitBikeIK::awake() { ikAnimator = gameObject().getComponent<engine::Animator>(); }

void GirlSitBikeIK::onAnimatorIK(int /*layer*/) { RiderIK::pinWhileSitting(ikAnimator, IsSitting, IKPoints); }

}  // namespace game
