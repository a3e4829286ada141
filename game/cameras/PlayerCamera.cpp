#include "game/cameras/PlayerCamera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Cursor.h"
#include "engine/render/QualitySettings.h"
#include "game/cameras/LineOfSight.h"
#include "game/player/GameControl.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kLookScale = 0.02f;        // look gain per unit of axis, per frame
constexpr float kSwayDivisor = 5;
constexpr float kSwayTime = 0.1f;          // s
constexpr float kSwayXLimit = 0.4f;        // m
constexpr float kSwayYLimit = 0.2f;        // m
constexpr float kDistanceTime = 0.2f;      // s
constexpr float kPullInPerDegree = 1.0f / 30.0f;  // m closer per degree of upward pitch
constexpr float kSpeedLean = 0.005f;       // degrees per m/s of the character's speed
constexpr float kForwardNudge = 0.1f;      // m, the camera stands this far ahead of the ray's end
}  // namespace

float PlayerCamera::LineOfSightDistance(const Vec3& origin, const Vec3& direction) const {
    return LineOfSight::distance(*this, origin, direction, currentDistance, lineOfSightMask);
}

void PlayerCamera::start() {
    engine::QualitySettings::setAntiAliasing(0);
    engine::QualitySettings::setVSyncCount(0);
    engine::QualitySettings::setTargetFrameRate(60);
    engine::Cursor::setVisible(visibleMouseCursor);
    const Vec3 angles = transform().eulerAngles();
    x = angles.y;
    y = angles.x;
}

void PlayerCamera::readLookInput(float dt) {
    const GameControl* hub = GameControl::manager.get();
    if (hub == nullptr) return;
    float rx = 0, ry = 0;
    switch (hub->controlMode) {
        case ControlMode::touch:
            rx = input().getAxis("Camera X");
            ry = input().getAxis("Camera Y");
            x += rx * Touch_xSpeed * kLookScale;
            y -= ry * Touch_ySpeed * kLookScale;
            break;
        case ControlMode::simple:
            if (!input().mouseLook()) break;  // the mouse points at a panel over the view
            rx = input().getAxis("Mouse X");
            ry = input().getAxis("Mouse Y");
            x += rx * xSpeed * kLookScale;
            y -= ry * ySpeed * kLookScale;
            break;
        default: return;
    }
    swayX = math::smoothDamp(swayX, rx / kSwayDivisor, swayXVelocity, kSwayTime, dt);
    swayY = math::smoothDamp(swayY, ry / kSwayDivisor, swayYVelocity, kSwayTime, dt);
}

void PlayerCamera::lateUpdate() {
    engine::Transform* followed = target.get();
    if (followed == nullptr) return;
    const engine::RigidBody* body = followed->gameObject().getComponent<engine::RigidBody>();
    const float dt = time().deltaTime();
    readLookInput(dt);

    if (y < -360) y += 360;
    if (y > 360) y -= 360;
    y = math::clamp(y, yMinLimit, yMaxLimit);
    // Whole turns of yaw come off the goal and the smoothed angle alike, so the view
    // does not spin back and the angles stay small however long the player turns; the
    // smoothed angle never trails by a whole turn, which would only spin the view.
    if (std::abs(x) > 360) {
        const float turns = 360 * std::trunc(x / 360);
        x -= turns;
        xSmooth -= turns;
    }
    if (std::abs(x - xSmooth) > 360) xSmooth += 360 * std::trunc((x - xSmooth) / 360);

    currentDistance = math::smoothDamp(currentDistance, cameraDistance + math::clamp(y * kPullInPerDegree, -100, 0),
                                       distanceVelocity, kDistanceTime, dt);
    const float speed = body != nullptr ? glm::length(body->velocity()) : 0.0f;
    xSmooth = math::smoothDamp(xSmooth, x - kSpeedLean * speed, xVelocity, smoothTime, dt);
    ySmooth = math::smoothDamp(ySmooth, y - kSpeedLean * speed, yVelocity, smoothTime, dt);
    zSmooth = math::smoothDamp(zSmooth, -kSpeedLean * speed, zVelocity, smoothTime, dt);
    orientation = math::euler(ySmooth, xSmooth, zSmooth);

    engine::Transform& self = transform();
    // The sideways sway follows the view as it was before this step turns it.
    const Vec3 side = self.rotation() * Vec3(math::clamp(swayX, -kSwayXLimit, kSwayXLimit), 0, 0);
    const Vec3 goal = side + Vec3(0, targetOffset.y - math::clamp(swayY, -kSwayYLimit, kSwayYLimit), 0);
    smoothedOffset = math::smoothDamp(smoothedOffset, goal, offsetVelocity, smoothRotate, dt);

    const Vec3 back = orientation * Vec3(0, 0, -1);
    const Vec3 centre = followed->position() + smoothedOffset;
    const float d = LineOfSightDistance(centre, back);
    const Vec3 shoulder = orientation * Vec3(targetOffset.x, 0, kForwardNudge);
    const Vec3 position = centre + shoulder + back * d;
    if (!math::isFinite(position) || !math::isFinite(orientation)) {
        // Never a pose that is not finite: start the easing over from the view it has.
        settle();
        return;
    }
    self.setPositionAndRotation(position, orientation);
}

void PlayerCamera::settle() {
    const Vec3 angles = transform().eulerAngles();
    x = xSmooth = angles.y;
    y = ySmooth = angles.x;
    zSmooth = 0;
    swayX = swayY = 0;
    xVelocity = yVelocity = zVelocity = swayXVelocity = swayYVelocity = distanceVelocity = 0;
    offsetVelocity = Vec3(0);
    smoothedOffset = Vec3(0, targetOffset.y, 0);
    currentDistance = cameraDistance;
    orientation = transform().rotation();
}

}  // namespace game
