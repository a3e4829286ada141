/*
 * Places the camera in one of two ways each frame, chosen by Switch: at a listed view point, or in
 * the chase view. The chase view eases pitch and yaw first, then steps back from the view centre
 * along the new direction, as far as the line-of-sight ray allows. Its two smoothing velocities
 * carry over from frame to frame.
 */
#include "game/cameras/VehicleCamera.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cameras/LineOfSight.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kFixedViewTurnRate = 5;  // 1/s, ease of the rotation toward a fixed view

// goal - current brought into -180..180.
float shortestTurn(float current, float goal) {
    // fmod keeps the sign of the difference: from 350 to 10 it gives -340, which becomes 20; from
    // 10 to 350 it gives 340, which becomes -20.
    float d = std::fmod(goal - current, 360.0f);
    if (d < 0) d += 360;
    if (d > 180) d -= 360;
    return d;
}
}  // namespace

float VehicleCamera::LineOfSightDistance(const Vec3& origin, const Vec3& direction) const {
    return LineOfSight::distance(*this, origin, direction, distance, lineOfSightMask);
}

void VehicleCamera::update() {
    if (input().getKeyDown(engine::Key::C)) ++Switch;
    // Also catches a list that shrank (or was never set) under a Switch picked earlier.
    if (Switch < 0 || Switch > int(cameraSwitchView.size())) Switch = 0;
    engine::Transform* view = Switch == 0 ? nullptr : cameraSwitchView[size_t(Switch - 1)].get();
    // Switch keeps its value here, so the next C steps on to the following view.
    if (view == nullptr) return chaseView();

    engine::Transform& self = transform();
    // Only the rotation eases, by about 0.08 of the way at 60 frames per second; the position
    // jumps at once.
    const float f = time().deltaTime() * kFixedViewTurnRate;
    self.setPositionAndRotation(view->position(), math::lerp(self.rotation(), view->rotation(), f));
}

void VehicleCamera::chaseView() {
    engine::Transform& followed = *target;
    engine::Transform& self = transform();
    const float dt = time().deltaTime();
    const float cx = input().getAxis("Camera X");
    const float cy = input().getAxis("Camera Y");
    const Vec3 own = self.eulerAngles();
    const Vec3 aim = followed.eulerAngles();

    const float pitchGoal = cy * rotationSpeedY + aim.x + Angle;
    // The goal is the current angle plus the shortest turn, so the smoothing doesn't go the long
    // way round at 0/360.
    const float pitch = math::smoothDamp(own.x, own.x + shortestTurn(own.x, pitchGoal), xVelocity, smooth, dt);
    const float yawGoal = cx * rotationSpeedX + aim.y;
    const float yaw = math::smoothDamp(own.y, own.y + shortestTurn(own.y, yawGoal), yVelocity, smooth, dt);
    self.setEulerAngles(Vec3(pitch, yaw, 0));

    const Vec3 back = self.rotation() * Vec3(0, 0, -1);
    const Vec3 centre = followed.position() + Vec3(0, height, 0);
    self.setPosition(centre + back * LineOfSightDistance(centre, back));
}

}  // namespace game
