#include "game/ui/MoveMap.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/ui/GameUI.h"

namespace game {

using engine::Vec3;

void MoveMap::takeStartPosition() {
    viewStartPosition = bigMapView->transform().position();
    hasStartPosition_ = true;
}

void MoveMap::start() { takeStartPosition(); }

void MoveMap::onEnable() {
    // Enabled before its start step (a map plane that starts enabled): the camera's
    // height is taken now, so the map does not open from height 0.
    if (!hasStartPosition_) takeStartPosition();
    const Vec3 marker = GameUI::instPlayerIcon->transform().position();
    bigMapView->transform().setPosition(Vec3(marker.x, viewStartPosition.y, marker.z));
}

void MoveMap::onPointerDown(const engine::PointerEventData&) {
    dragOrigin = bigMapView->transform().position();
    dragOffset = Vec3(0);
}

void MoveMap::onPointerDrag(const engine::PointerEventData&) {
    dragOffset.x -= kDragScale * input().getAxis("Mouse X");
    dragOffset.z -= kDragScale * input().getAxis("Mouse Y");
    bigMapView->transform().setPosition(dragOrigin + dragOffset);
}

}  // namespace game
