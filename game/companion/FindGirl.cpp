/*
 * Jumps a far-off companion back to the player in one step.
 */
#include "game/companion/FindGirl.h"

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

void FindGirl::FIND_GIRL() {
    engine::Transform& player = *Player;
    engine::Transform& girl = *Girl;
    if (glm::distance(player.position(), girl.position()) <= kLostDistance) return;
    // With the player at the origin facing +Z she lands at (0, 1, 10).
    girl.setPosition(player.position() + engine::Vec3(0, 1, 0) + player.forward() * kAhead);
    girl.setLocalRotation(engine::math::identity());
}

}  // namespace game
