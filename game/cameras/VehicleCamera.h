#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// The chase camera of the player's vehicle: a view from behind and above the target
// that follows its heading and pitch, which the camera stick ("Camera X", "Camera Y")
// swings by an offset, and the vehicle's fixed view points, stepped through with C
// (views 1..N, then the chase view again). Vehicle entry switches it on while the player
// sits and writes the vehicle's view settings into it every frame.
//
// Runs every frame while enabled. A `Switch` beyond the view list (a shorter list after
// entering another vehicle, or none) falls back to the chase view, as does a view point
// that no longer exists.
class VehicleCamera : public engine::Component {
public:
    engine::Required<engine::Transform> target;  // the followed vehicle's root
    float rotationSpeedX = 100;       // degrees of yaw offset per unit of "Camera X"
    float rotationSpeedY = 100;       // degrees of pitch offset per unit of "Camera Y"
    float smooth = 0.3f;              // s, smoothing time of yaw and pitch
    float distance = 5;               // m from the view centre; the longest line-of-sight ray
    float height = 1;                 // m, view centre above the target's origin
    float Angle = 20;                 // degrees of pitch added to the target's (looking down)
    uint32_t lineOfSightMask = 0;     // layers that bring the camera closer
    std::vector<engine::Ref<engine::Transform>> cameraSwitchView;  // fixed view points
    int Switch = 0;                   // 0: chase view; n: cameraSwitchView[n - 1]
    float yVelocity = 0;              // deg/s, yaw smoothing state
    float xVelocity = 0;              // deg/s, pitch smoothing state

    // Distance from `origin` along `direction` to the first collider of the mask, at
    // most `distance`.
    float LineOfSightDistance(const engine::Vec3& origin, const engine::Vec3& direction) const;

    void update() override;

private:
    void chaseView();
};

}  // namespace game
