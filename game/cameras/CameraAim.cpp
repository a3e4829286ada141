/*
 * Holds stateless pose and easing rules that reject degenerate or non-finite input before it
 * reaches a transform.
 */
#include "game/cameras/CameraAim.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/RaycastHit.h"

namespace game {

namespace {
constexpr float kMinimumHeading = 1e-4f;  // m of horizontal distance that still gives a heading
}

void CameraAim::lookAt(engine::Transform& self, const engine::Vec3& point) {
    const engine::Vec3 d = point - self.position();
    // Compares squared lengths, so no root is needed; less than 0.1 mm of horizontal distance
    // keeps the rotation.
    if (!engine::math::isFinite(d) || d.x * d.x + d.z * d.z < kMinimumHeading * kMinimumHeading) return;
    self.setRotation(engine::math::lookRotation(d, engine::math::kUp));
}

bool CameraAim::hides(const engine::RaycastHit& hit, const engine::Transform& vehicle) {
    if (hit.isTrigger || hit.gameObject == nullptr) return false;
    return !hit.gameObject->transform().isChildOf(vehicle);
}

bool CameraAim::followable(const engine::Transform& t) {
    return engine::math::isFinite(t.position()) && engine::math::isFinite(t.rotation());
}

float CameraAim::easeShare(float rate, float dt) {
    // The negated tests also turn a rate or time that is not a number into 0. Rate 5 over 1/60 s
    // gives about 0.08.
    if (!(rate > 0) || !(dt > 0)) return 0;
    return 1 - std::exp(-rate * dt);
}

}  // namespace game
