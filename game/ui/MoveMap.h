#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
}

namespace game {

// On the map plane: pans the big-map camera while the player drags over the plane. Each
// time it is enabled (GameUI opens the big map) the camera jumps over the player's
// marker; a press keeps where the camera is, and each drag event moves it against the
// pointer by 25 world units per unit of "Mouse X" and "Mouse Y", without bound.
class MoveMap : public engine::Component {
public:
    static constexpr float kDragScale = 25;  // world units per unit of the mouse axes

    engine::Required<engine::Camera> bigMapView;
    engine::Vec3 dragOrigin{0};         // camera position when the current press began
    engine::Vec3 viewStartPosition{0};  // camera position at start; only its height is used
    engine::Vec3 dragOffset{0};         // pan since the current press began

    void start() override;
    void onEnable() override;
    void onPointerDown(const engine::PointerEventData& event) override;
    void onPointerDrag(const engine::PointerEventData& event) override;

private:
    void takeStartPosition();
    bool hasStartPosition_ = false;
};

}  // namespace game
