/*
 * Turns two stored angles, yaw and pitch, into a camera pose on a sphere round the target. The
 * frame step and the drag handler both change these angles and then share one placing step. A drag
 * also clears the spin flag and the idle clock, which the frame step counts up until the spin
 * returns.
 */
#include "game/cameras/Tarn_CameraCarSelection.h"

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kDragScale = 0.02f;  // per pixel of drag
constexpr float kSpinShare = 0.5f;   // of xSpeed, degrees per second of the spin
constexpr float kResumeSeconds = 1;  // s after the last drag before the spin resumes
}  // namespace

float Tarn_CameraCarSelection::clampPitch(float degrees) const {
    if (degrees < -360) degrees += 360;
    if (degrees > 360) degrees -= 360;
    return math::clamp(degrees, yMinLimit, yMaxLimit);
}

void Tarn_CameraCarSelection::start() {
    const Vec3 angles = transform().eulerAngles();
    orbitYaw = angles.y;
    orbitPitch = angles.x;
}

void Tarn_CameraCarSelection::place() {
    const engine::Transform* centre = target.get();
    if (centre == nullptr) return;
    const engine::Quat r = math::euler(orbitPitch, orbitYaw, 0);
    // Stepping back along the rotated z axis leaves the centre straight ahead of the camera.
    transform().setPositionAndRotation(centre->position() + r * Vec3(0, 0, -distance), r);
}

void Tarn_CameraCarSelection::lateUpdate() {
    if (!target) return;
    const float dt = time().deltaTime();
    if (autoSpin) orbitYaw += xSpeed * kSpinShare * dt;
    orbitPitch = clampPitch(orbitPitch);
    place();
    // Counting stops just past the threshold, so the clock doesn't grow without end.
    if (idleTime <= kResumeSeconds) idleTime += dt;
    if (idleTime >= kResumeSeconds) autoSpin = true;
}

void Tarn_CameraCarSelection::OnDrag(const engine::DragEventData& event) {
    // With the default xSpeed, a 10 pixel drag turns 10 * 250 * 0.02 = 50 degrees.
    orbitYaw += event.delta.x * xSpeed * kDragScale;
    orbitPitch = clampPitch(orbitPitch - event.delta.y * ySpeed * kDragScale);
    place();
    autoSpin = false;
    idleTime = 0;
}

}  // namespace game
