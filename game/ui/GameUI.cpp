/*
 * Drives the two maps and switches between the control panels. start takes its references from the
 * scene manager, so AIContoller::manager must be set by then. After that, update either limits the
 * zoom of the open big map or moves the mini map and picks a panel, while ShowBigMap swaps the two
 * states.
 */
#include "game/ui/GameUI.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Cursor.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/traffic/AIContoller.h"
#include "game/ui/MoveMap.h"

namespace game {

using engine::Vec3;

namespace {
void setActiveIfSet(const engine::Ref<engine::GameObject>& panel, bool active) {
    if (panel) panel->setActive(active);
}
}  // namespace

void GameUI::start() {
    // Taken before the map can be dragged, since ShowBigMap puts the camera back here on opening
    // and on closing.
    bigMapHome = mapUI.bigMapView->transform().position();
    PlayerCamera& onFoot = *AIContoller::manager->playerCamera;
    playerTarget = engine::Ref<engine::Transform>(onFoot.target);
    playerCameraTransform = onFoot.transform();
    if (!mapUI.playerIcon) throw engine::MissingReference("mapUI.playerIcon unset");
    instPlayerIcon = scene().instantiate(*mapUI.playerIcon, Vec3(0), engine::Quat(1, 0, 0, 0));
}

void GameUI::update() {
    // M opens and closes the big map from the keyboard, like its MAP and CLOSE buttons.
    if (input().getKeyDown(engine::Key::M)) ShowBigMap(!panels.bigMap->activeSelf());
    engine::Camera& bigMapView = *mapUI.bigMapView;
    // Returning here also keeps the control panels hidden, because the lines below would switch
    // one of them on again.
    if (panels.bigMap->activeSelf()) {
        bigMapView.setOrthographicSize(std::clamp(bigMapView.orthographicSize(), kMinMapSize, kMaxMapSize));
        return;
    }
    ShowMiniMapUI();
    const bool driving = AIContoller::manager->vehicleCamera->enabled();
    setActiveIfSet(panels.vehicleControl, driving);
    setActiveIfSet(panels.playerControl, !driving);
}

void GameUI::ShowMiniMapUI() {
    const engine::Transform& player = *playerTarget;
    const Vec3 at = player.position();
    // Heights are measured from the map plane and not from the player, so hills do not move the
    // marker or camera. The camera sits 5 m above the marker and so looks down on it.
    const float level = mapUI.mapPlane->transform().position().y;
    engine::Transform& marker = instPlayerIcon->transform();
    marker.setEulerAngles(Vec3(90, player.eulerAngles().y, 0));
    marker.setPosition(Vec3(at.x, level + kMarkerHeight, at.z));
    engine::Transform& mini = mapUI.miniMapView->transform();
    // The marker turns with the player's body, but the map turns with the view: a view yaw of 30
    // degrees gives 210.
    mini.setEulerAngles(Vec3(90, playerCameraTransform->eulerAngles().y + 180, 0));
    mini.setPosition(Vec3(at.x, level + kMiniCameraHeight, at.z));
}

void GameUI::ShowBigMap(bool show) {
    // Noted only when the map goes from closed to open. A second call with `show` true would
    // otherwise record the pointer that the map itself made visible.
    if (show && !panels.bigMap->activeSelf()) cursorVisibleBeforeMap_ = engine::Cursor::visible();
    mapUI.bigMapView->transform().setPosition(bigMapHome);
    if (auto* pan = mapUI.mapPlane->getComponent<MoveMap>()) pan->setEnabled(show);
    panels.bigMap->setActive(show);
    // The map is pointed at and dragged: the pointer is free and the view behind stays.
    input().setMouseLook(!show);
    engine::Cursor::setVisible(show || cursorVisibleBeforeMap_);
    panels.miniMap->setActive(!show);
    setActiveIfSet(panels.playerControl, !show);
    setActiveIfSet(panels.vehicleControl, !show);
}

// The sum is not limited here: at -250, a delta of 100 gives -150, which update brings back to
// -200 while the map is open.
void GameUI::MapSize(float delta) {
    engine::Camera& view = *mapUI.bigMapView;
    view.setOrthographicSize(view.orthographicSize() + delta);
}

void GameUI::ShowVehicleUI() {}

}  // namespace game
