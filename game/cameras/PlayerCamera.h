#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// The on-foot orbit camera. The pointer ("Mouse X"/"Mouse Y", `simple` mode) or the camera
// stick ("Camera X"/"Camera Y", `touch` mode) turns it round the player; its pitch is
// limited, it comes closer as the view looks up, sways a little with the look input,
// turns very slightly with the character's speed, and a line-of-sight ray brings it in
// front of walls. Vehicle entry disables it while the player drives; its angles then
// wait where they were.
//
// Runs after every frame while enabled. Without a `target` it stays where it is. A target
// without a rigid body counts as standing still; without an input hub there is no look
// input, but the camera still follows.
class PlayerCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> target;  // the player character
    uint32_t lineOfSightMask = 0;           // layers that bring the camera closer
    float smoothTime = 0.15f;               // s, smoothing of the three view angles
    float smoothRotate = 0.1f;              // s, smoothing of the orbit-centre offset
    float xSpeed = 150;                     // yaw gain of "Mouse X"
    float ySpeed = 150;                     // pitch gain of "Mouse Y"
    float Touch_xSpeed = 10;                // yaw gain of "Camera X"
    float Touch_ySpeed = 10;                // pitch gain of "Camera Y"
    float yMinLimit = -40;                  // degrees, lowest pitch (looking up)
    float yMaxLimit = 60;                   // degrees, highest pitch (looking down)
    float cameraDistance = 2.5f;            // m, at level or downward view
    engine::Vec3 targetOffset{0};           // y: orbit centre above the target; x: shoulder offset
    bool visibleMouseCursor = true;

    float x = 0;                  // degrees of yaw, taken at start; whole turns past 360 dropped
    float y = 0;                  // degrees of pitch, taken at start
    float xSmooth = 0;
    float ySmooth = 0;
    float zSmooth = 0;            // degrees of roll
    float swayX = 0;              // eased horizontal look input / 5
    float swayY = 0;              // eased vertical look input / 5
    float currentDistance = 10;   // m, eased; also the longest line-of-sight ray
    float xVelocity = 0;
    float yVelocity = 0;
    float zVelocity = 0;
    float swayXVelocity = 0;
    float swayYVelocity = 0;
    engine::Vec3 offsetVelocity{0};
    float distanceVelocity = 0;
    engine::Vec3 smoothedOffset{0};  // m, eased offset of the orbit centre from the target
    engine::Quat orientation{1, 0, 0, 0};

    // Distance from `origin` along `direction` to the first collider of the mask, at
    // most `currentDistance`.
    float LineOfSightDistance(const engine::Vec3& origin, const engine::Vec3& direction) const;

    void start() override;
    void lateUpdate() override;

private:
    void readLookInput(float dt);
    // Drops the eased state and looks the way the camera stands now.
    void settle();
};

}  // namespace game
