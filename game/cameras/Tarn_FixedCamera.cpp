#include "game/cameras/Tarn_FixedCamera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/cameras/BikeCameraFallow.h"
#include "game/cameras/CameraAim.h"
#include "game/vehicles/BikeControl.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kLookAhead = 0.05f;     // s of the bike's speed measure the watched point leads by
constexpr float kLookEase = 5;          // 1/s
constexpr float kNearFOV = 70;          // degrees within a tenth of maxDistance
constexpr float kZoomRange = 1.5f;      // the zoom is complete at maxDistance / 1.5
constexpr float kCreepDivisor = -50;    // speed measure per m/s of creep, against the bike
constexpr float kSpread = 15;           // degrees either side of the bike's heading
constexpr float kClearShare = 0.9f;     // of maxDistance, the spot on a clear way
constexpr float kMaxHeight = 5;         // m above the bike
constexpr float kMinHeightAtObstacle = 0.5f;
constexpr float kObstacleStepBack = 5;  // m from an obstacle toward the bike
// m either side of the bike's line of travel that a new spot keeps clear, so a bike riding
// on does not run through the camera; and the distance from the bike's origin inside which
// the camera would be in the bike or its rider, so the rig jumps ahead.
constexpr float kPathClearance = 3;
constexpr float kRunOverDistance = 1.5f;

// Moves a spot ahead of the bike sideways until it is kPathClearance off the bike's line,
// to the side it already leans to (`side`: the sign of the spread angle when it is on the line).
void keepOffThePath(engine::Transform& rig, const engine::Transform& vehicle, float side) {
    const Vec3 off = rig.position() - vehicle.position();
    if (glm::dot(off, vehicle.forward()) <= 0) return;
    const float across = glm::dot(off, vehicle.right());
    if (std::abs(across) >= kPathClearance) return;
    const float sign = across > 0 || (across == 0 && side >= 0) ? 1.0f : -1.0f;
    rig.setPosition(rig.position() + vehicle.right() * (sign * kPathClearance - across));
}
}  // namespace

float Tarn_FixedCamera::fieldOfViewAt(float distance) const {
    const float base = distance > maxDistance / 10 ? maximumFOV : kNearFOV;
    const float c = math::clamp01(distance * kZoomRange / maxDistance);
    return base + c * (minimumFOV - base);
}

void Tarn_FixedCamera::lateUpdate() {
    if (!canTrackNow) return;
    BikeCameraFallow& camera = *Came;
    const BikeControl* bike = camera.playerCar.get();
    if (bike == nullptr || !CameraAim::followable(bike->transform())) return;
    const engine::Transform& vehicle = bike->transform();
    const float dt = time().deltaTime();
    trackPoint = vehicle.position() + vehicle.forward() * (bike->speed * kLookAhead);
    lookPoint += (trackPoint - lookPoint) * math::clamp01(dt * kLookEase);
    camera.desiredFieldOfView = fieldOfViewAt(currentDistance);
    engine::Transform& self = transform();
    CameraAim::lookAt(self, lookPoint);
    self.translate(vehicle.forward() * (bike->speed / kCreepDivisor) * dt, engine::Space::Self);
    currentDistance = glm::length(self.position() - vehicle.position());
    if (currentDistance > maxDistance || currentDistance < kRunOverDistance) ChangePosition();
}

void Tarn_FixedCamera::ChangePosition() {
    if (!canTrackNow) return;
    const BikeControl* bike = Came->playerCar.get();
    if (bike == nullptr || !CameraAim::followable(bike->transform())) return;
    const engine::Transform& vehicle = bike->transform();
    const float a = random().range(-kSpread, kSpread);
    const Vec3 d = math::angleAxis(a, vehicle.up()) * vehicle.forward();
    const Vec3 from = vehicle.position();
    engine::Transform& self = transform();
    const auto hit = engine::Physics::raycast(*this, from, d, maxDistance);
    if (!hit || !CameraAim::hides(*hit, vehicle)) {
        self.setPosition(from + Vec3(0, math::clamp(a, 0, kMaxHeight), 0) + d * (maxDistance * kClearShare));
    } else {
        self.setPosition(hit->point);
        CameraAim::lookAt(self, from + Vec3(0, math::clamp(a, kMinHeightAtObstacle, kMaxHeight), 0));
        self.translate(Vec3(0, 0, kObstacleStepBack), engine::Space::Self);
    }
    keepOffThePath(self, vehicle, a);
}

}  // namespace game
