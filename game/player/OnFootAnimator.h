#pragma once

#include <memory>

namespace engine {
class AnimatorController;
}

namespace game {

// The animator controller of walking humans. Parameters "Forward" (0 stand, 0.5 walk,
// 1 run), "Turn" (radians), "Crouch", "OnGround", "Jump" (vertical speed, m/s) and
// "JumpLeg"; states "Grounded" (a blend of idle, walk, run and the turns), "Crouching"
// and "Airborne" (rising or falling by "Jump"). The motor only jumps from "Grounded".
class OnFootAnimator {
public:
    // A new controller, for a figure that needs more states on top (vehicle seats).
    static std::shared_ptr<engine::AnimatorController> build(bool ikPass = true);
    // One shared copy of build(), for figures that only walk.
    static std::shared_ptr<const engine::AnimatorController> shared();
};

}  // namespace game
