/*
 * Steers the companion after the player each frame. The turn comes before the step, so she moves
 * along her new facing and curves towards him. start must have found the animator before update
 * uses it.
 */
#include "game/companion/GirlAI.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

namespace math = engine::math;
using engine::Vec3;

namespace {
constexpr const char* kRun = "RUN";
// Below this the player stands straight above or below her: no direction to face.
constexpr float kMinLookLength = 1e-4f;  // units
}  // namespace

void GirlAI::start() { runAnimator = gameObject().getComponent<engine::Animator>(); }

void GirlAI::update() {
    engine::Transform& mover = character->transform();
    engine::Animator& animator = *runAnimator;
    const Vec3 target = player->transform().position();
    engine::Transform& me = transform();
    const float dt = time().deltaTime();
    // Height counts here but not in the facing: a player 11 units straight above still sets her
    // running.
    const float distance = glm::distance(target, me.position());

    Vec3 look = target - me.position();
    look.y = 0;
    // At 60 frames per second dt * kTurnRate is about 0.083, a twelfth of the remaining angle each
    // frame.
    if (glm::length(look) > kMinLookLength)
        me.setRotation(math::slerp(me.rotation(), math::lookRotation(look), dt * kTurnRate));

    if (distance > kFollowDistance) {
        mover.setPosition(mover.position() + mover.forward() * moveSpeed * kSpeedFactor * dt);
        animator.setBool(kRun, true);
    } else {
        animator.setBool(kRun, false);
    }
}

}  // namespace game
