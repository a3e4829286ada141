#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace game {

// The companion's following: every frame she turns towards the player (on the level,
// easing by frame time x 5), and while he is more than kFollowDistance away she slides
// forward along her facing at moveSpeed x 0.5 units per second with "RUN" on; within it
// she stands ("RUN" off). The move writes her position directly: no navigation, no
// collision test, no ground probe (her body's gravity keeps her on the ground).
//
// The boarding handlers switch it off while she rides and on again when she gets off, and
// tell her apart from anything else entering their triggers by this component. `character`,
// `player` and the animator on the same object (found at start) are required; a player
// straight above or below her gives no facing, and she keeps her rotation.
class GirlAI : public engine::Component {
public:
    static constexpr float kFollowDistance = 10;  // units: beyond it she runs after him
    static constexpr float kTurnRate = 5;         // fraction of the turn per second
    static constexpr float kSpeedFactor = 0.5f;   // units per second per unit of moveSpeed

    float moveSpeed = 3;
    engine::Required<engine::GameObject> character;  // what moves: her root
    engine::Required<engine::GameObject> player;     // whom she follows
    engine::Required<engine::Animator> runAnimator;  // found at start

    void start() override;
    void update() override;
};

}  // namespace game
