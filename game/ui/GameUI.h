#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace game {

// The heads-up display: a top-down mini map centred on the player that turns with the
// player's view, a full-screen big map opened and closed with buttons, zoomed by the
// big-map camera's orthographic size and panned by dragging (MoveMap on the map plane),
// and either the on-foot or the driving control panel. Both maps are drawn by cameras
// looking straight down on a map plane; the player is the marker made at start.
//
// Reads the player and both gameplay cameras from the scene manager (AIContoller) at
// start and the chase camera's enabled flag every frame. The optional control panels
// and MoveMap are tested; every other reference is required (a missing one stops the
// step that needs it, and the next frame tries again).
class GameUI : public engine::Component {
public:
    struct Panels {
        engine::Required<engine::GameObject> miniMap;
        engine::Required<engine::GameObject> bigMap;  // active exactly while the big map is open
        engine::Ref<engine::GameObject> vehicleControl;
        engine::Ref<engine::GameObject> playerControl;
    };
    struct MapUI {
        engine::TemplateRef playerIcon;  // the marker drawn on the map
        engine::Required<engine::Camera> miniMapView;
        engine::Required<engine::Camera> bigMapView;
        // Carries the map picture and MoveMap; its height is the map's level.
        engine::Required<engine::GameObject> mapPlane;
    };
    // The bounds of the big map's zoom while it is open (both negative: the map cameras
    // look down with the picture turned, see engine::Camera::orthographicSize).
    static constexpr float kMinMapSize = -1200;
    static constexpr float kMaxMapSize = -200;
    static constexpr float kMarkerHeight = 5;      // m above the map plane
    static constexpr float kMiniCameraHeight = 10;  // m above the map plane

    // The marker made by the last GameUI to start (one slot for the whole game).
    static inline engine::Required<engine::GameObject> instPlayerIcon;

    Panels panels;
    MapUI mapUI;
    engine::Required<engine::Transform> playerTarget;           // taken at start
    engine::Required<engine::Transform> playerCameraTransform;  // taken at start
    engine::Vec3 bigMapHome{0};                                 // big-map camera position at start

    // Opens (true) or closes (false) the big map: the big-map camera goes home, MoveMap
    // follows, and the panels swap. Closing shows both control panels until the next frame.
    void ShowBigMap(bool show);
    // Adds `delta` to the big-map camera's orthographic size (clamped next frame while open).
    void MapSize(float delta);
    // Bound to an on-screen control; does nothing.
    void ShowVehicleUI();
    // Places the marker and the mini-map camera over the player.
    void ShowMiniMapUI();

    void start() override;
    void update() override;

private:
    bool cursorVisibleBeforeMap_ = true;
};

}  // namespace game
