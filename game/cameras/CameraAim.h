#pragma once

#include "engine/core/Math.h"

namespace engine {
class Transform;
struct RaycastHit;
}  // namespace engine

namespace game {

// Small rules shared by the motorbike's camera and its rigs.
class CameraAim {
public:
    // Turns `self` to look at `point` with world up kept up. A point at the camera or
    // straight above or below it gives no heading to look along: the rotation is kept.
    static void lookAt(engine::Transform& self, const engine::Vec3& point);
    // Whether a ray's first hit stands between a vehicle and a camera: a solid collider
    // (not a trigger) that is neither the vehicle's object nor one of its descendants.
    static bool hides(const engine::RaycastHit& hit, const engine::Transform& vehicle);
};

}  // namespace game
