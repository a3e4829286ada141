/*
 * Eases the rig's rotation toward the bike's heading plus half a turn, then derives its position
 * from the new rotation, so that a turn swings it round the bike.
 */
#include "game/cameras/Tarn_CinematicCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cameras/BikeCameraFallow.h"
#include "game/cameras/CameraAim.h"
#include "game/vehicles/BikeControl.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

void Tarn_CinematicCamera::start() {
    if (pivot) return;
    engine::GameObject& p = scene().createObject("Pivot", &transform());
    p.transform().setLocalPositionAndRotation(Vec3(0), math::identity());
    pivot = p.transform();
}

void Tarn_CinematicCamera::update() {
    const BikeControl* bike = Came->playerCar.get();
    if (bike == nullptr || !CameraAim::followable(bike->transform())) return;
    const engine::Transform& vehicle = bike->transform();
    engine::Transform& self = transform();
    const Vec3 own = self.eulerAngles();
    // Its own pitch and roll go back in as the goal, so only the yaw is driven.
    const engine::Quat desired = math::euler(own.x, vehicle.eulerAngles().y + 180, own.z);
    self.setRotation(math::slerp(self.rotation(), desired, CameraAim::easeShare(kTurnRate, time().deltaTime())));
    // Read after the turn: the rig faces back at the bike, so minus its forward axis leads ahead
    // of it.
    trackPoint = vehicle.position() + math::kUp - self.forward() * kLead;
    self.setPosition(trackPoint);
}

}  // namespace game
