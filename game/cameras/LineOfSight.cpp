/*
 * Casts one ray and reduces the result to a distance, so a clear path and an empty mask both give
 * maxDistance.
 */
#include "game/cameras/LineOfSight.h"

#include "engine/physics/Physics.h"

namespace game {

float LineOfSight::distance(const engine::Component& caller, const engine::Vec3& origin,
                            const engine::Vec3& direction, float maxDistance, uint32_t layerMask) {
    if (layerMask == 0) return maxDistance;
    const auto hit = engine::Physics::raycast(caller, origin, direction, maxDistance, layerMask);
    return hit ? hit->distance : maxDistance;
}

}  // namespace game
