#pragma once

#include "engine/core/Component.h"

namespace game {

// What the hood and wheel view markers share: FixShake switches the interpolation of the
// rigid body on their object off for one physics step, then on again, so a view that
// jumped with its body does not smear the jump over the next frames. Nothing in the game
// calls it by itself. Without a rigid body it does nothing and does not wait; started
// twice, two sequences run side by side.
class ShakeFix : public engine::Component {
public:
    void FixShake();

private:
    engine::Coroutine shakeFix();
};

}  // namespace game
