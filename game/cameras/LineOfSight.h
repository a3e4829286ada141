#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {
class Component;
}

namespace game {

// The cameras' pull-in: how far a camera may stand from its view centre along a direction.
class LineOfSight {
public:
    // The distance to the first collider of `layerMask` on a ray from `origin` along
    // `direction`, at most `maxDistance`; `maxDistance` when nothing is hit (and always
    // with an empty mask). Runs in the caller's physics world.
    static float distance(const engine::Component& caller, const engine::Vec3& origin,
                          const engine::Vec3& direction, float maxDistance, uint32_t layerMask);
};

}  // namespace game
