#include "game/cameras/Tarn_FixedCamera.h"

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
    if (bike == nullptr) return;
    const engine::Transform& vehicle = bike->transform();
    const float dt = time().deltaTime();
    trackPoint = vehicle.position() + vehicle.forward() * (bike->speed * kLookAhead);
    lookPoint += (trackPoint - lookPoint) * math::clamp01(dt * kLookEase);
    camera.desiredFieldOfView = fieldOfViewAt(currentDistance);
    engine::Transform& self = transform();
    CameraAim::lookAt(self, lookPoint);
    self.translate(vehicle.forward() * (bike->speed / kCreepDivisor) * dt, engine::Space::Self);
    currentDistance = glm::length(self.position() - vehicle.position());
    if (currentDistance > maxDistance) ChangePosition();
}

void Tarn_FixedCamera::ChangePosition() {
    if (!canTrackNow) return;
    const BikeControl* bike = Came->playerCar.get();
    if (bike == nullptr) return;
    const engine::Transform& vehicle = bike->transform();
    const float a = random().range(-kSpread, kSpread);
    const Vec3 d = math::angleAxis(a, vehicle.up()) * vehicle.forward();
    const Vec3 from = vehicle.position();
    engine::Transform& self = transform();
    const auto hit = engine::Physics::raycast(*this, from, d, maxDistance);
    if (!hit || !CameraAim::hides(*hit, vehicle)) {
        self.setPosition(from + Vec3(0, math::clamp(a, 0, kMaxHeight), 0) + d * (maxDistance * kClearShare));
        return;
    }
    self.setPosition(hit->point);
    CameraAim::lookAt(self, from + Vec3(0, math::clamp(a, kMinHeightAtObstacle, kMaxHeight), 0));
    self.translate(Vec3(0, 0, kObstacleStepBack), engine::Space::Self);
}

}  // namespace game
