#pragma once

#include "engine/core/Component.h"

namespace game {

// While enabled, the mouse points instead of turning a view: the window leaves the pointer
// free and shown, so drags on the screen (the bike camera's orbit relay, the showcase
// orbit) can start where the player presses. Mouse look comes back when it is disabled or
// its object goes away.
class FreePointer : public engine::Component {
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace game
