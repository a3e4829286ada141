#pragma once

#include <string>

namespace engine {
class Scene;
}

namespace game {

class AdsHandler;

// The HUD's house-ad panel: a hidden panel "AdPanel" in the middle of the screen with the
// picture "AdImage" on the left, the text "AdText" on the right, the button "AdButton"
// (caption "AdButtonText") that opens the advertisement's link and the close control
// "AdClose" that hides the panel. Built with its AdsHandler, which fetches the
// advertisement from `serverUrl` when the scene starts (no request when it is empty).
class HouseAdPanel {
public:
    static AdsHandler& build(engine::Scene& scene, const std::string& serverUrl);
};

}  // namespace game
