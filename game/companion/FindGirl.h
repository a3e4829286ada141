#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// Brings a lost companion back: FIND_GIRL, bound to the HUD's FIND control, puts her
// kLostDistance ahead of the player and one unit up (she drops to the ground) when she is
// farther than kLostDistance from him; nearer, it does nothing. Both transforms are
// required. Main thread, any time.
class FindGirl : public engine::Component {
public:
    static constexpr float kLostDistance = 80;  // units: farther than this she is lost
    static constexpr float kAhead = 10;         // units in front of the player she is put

    engine::Required<engine::Transform> Player;
    engine::Required<engine::Transform> Girl;

    void FIND_GIRL();
};

}  // namespace game
