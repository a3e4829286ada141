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
    // Whether a followed object's pose can be followed: a position and rotation that are
    // finite. A vehicle thrown out of the world by the physics has none for a moment; the
    // cameras then wait where they are rather than take it on and keep it.
    static bool followable(const engine::Transform& t);
    // The share of the way that an ease at `rate` per second covers in `dt` seconds:
    // 1 - e^(-rate x dt), close to rate x dt for short frames. Two frames of dt cover what
    // one of 2 dt does, so a view eased with it (by spherical interpolation) takes the same
    // path at any frame rate; rate x dt does not, least of all for the half turn of a
    // look back. 0 for a rate or time that is not positive.
    static float easeShare(float rate, float dt);
};

}  // namespace game
