#pragma once

#include "content/city/CityLayout.h"

namespace engine {
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace game {
class GameUI;
}

namespace content {

// The heads-up display of a city scene: the map plane carrying the city's picture on
// the "Map" layer (with the collider that takes the big map's drags), the mini-map and
// big-map cameras drawing that layer alone into the pictures the panels show, the
// mini map (top left) with its MAP button, the big map with its zoom and close buttons,
// and the control panels: the touch controls' own in the touch control mode, key hints
// otherwise, each on-foot panel with the companion's FIND button. Every other camera of
// the scene stops drawing the "Map" layer.
class CityHud {
public:
    static constexpr const char* kPlayerIcon = "PlayerMapIcon";  // the marker's template
    static constexpr float kMapLevel = -100;        // m: the map plane, under the city
    static constexpr float kBigMapHeight = 50;      // m above the plane
    static constexpr float kBigMapStartSize = -600; // the whole city
    static constexpr float kMiniMapSize = -90;      // 180 m of city across the mini map
    static constexpr float kZoomStep = 100;         // each zoom press, in orthographic size

    // Adds the marker's template unless the library has one by that name.
    static void registerTemplates(engine::TemplateLibrary& library);
    // Builds the HUD into a scene holding the player and the scene manager (call while
    // the scene is being built, after the game's own objects). Returns the HUD's GameUI.
    static game::GameUI& build(engine::Scene& scene, const CityLayout& layout);
};

}  // namespace content
