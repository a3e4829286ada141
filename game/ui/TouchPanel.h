#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Scene;
}

namespace game {

// The on-screen controls of the touch control mode: a movement stick and a jump button
// on foot; pedals, steering, hand brake, boost and get-out while driving; a camera stick
// and the get-in button (shown by vehicle entry) in both. The driving panel shows exactly
// while the scene manager's chase camera is enabled, the on-foot panel otherwise.
class TouchPanel : public engine::Component {
public:
    engine::Ref<engine::GameObject> footPanel;
    engine::Ref<engine::GameObject> drivePanel;

    // Builds the controls into `scene`, binds them to the input hub (the scene's
    // GameControl, whose control mode becomes touch) and returns the panel. Call after the
    // hub exists (also while the scene is being built).
    static TouchPanel& build(engine::Scene& scene);

    void update() override;
};

}  // namespace game
