/*
 * Recomputes the object's local rotation each frame from two local positions and a fixed offset,
 * keeping nothing between frames.
 */
#include "game/cameras/RearLookAt.h"

#include "engine/core/Transform.h"

namespace game {

void RearLookAt::update() {
    engine::Transform* from = target.get();
    if (from == nullptr) return;
    const engine::Vec3 away = transform().localPosition() - from->localPosition() + position;
    // A direction this short gives no usable heading.
    if (!engine::math::isFinite(away) || glm::dot(away, away) <= engine::math::kEpsilon * engine::math::kEpsilon)
        return;
    transform().setLocalRotation(engine::math::lookRotation(away, engine::math::kUp));
}

}  // namespace game
