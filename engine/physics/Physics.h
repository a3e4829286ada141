/*
 * Gives components a stateless set of static queries, so that they need not look up the physics
 * system themselves. The calling component serves to find its world, and the search itself runs in
 * that world's PhysicsSystem. Left at their defaults, the queries have no length limit of their
 * own, use the default raycast layers and include triggers.
 */
#pragma once

#include <optional>
#include <vector>

#include "engine/physics/PhysicsSystem.h"

namespace engine {

class Component;

// Short forms of the physics queries for game code: Physics::raycast(*this, ...) runs the
// query in the world of the calling component. Without a PhysicsSystem in that world
// (logged once) every query finds nothing.
class Physics {
public:
    // Null when the caller's world has no PhysicsSystem, so code that uses the pointer directly
    // must check it; the queries below do that themselves.
    static PhysicsSystem* of(const Component& caller);

    static std::optional<RaycastHit> raycast(const Component& caller, const Vec3& origin,
                                             const Vec3& direction,
                                             float maxDistance = PhysicsSystem::kInfinity,
                                             uint32_t layerMask = Layers::defaultRaycastMask(),
                                             QueryTriggers triggers = QueryTriggers::Collide);
    static std::optional<RaycastHit> linecast(const Component& caller, const Vec3& start,
                                              const Vec3& end,
                                              uint32_t layerMask = Layers::defaultRaycastMask(),
                                              QueryTriggers triggers = QueryTriggers::Collide);
    static std::optional<RaycastHit> sphereCast(const Component& caller, const Vec3& origin,
                                                float radius, const Vec3& direction,
                                                float maxDistance = PhysicsSystem::kInfinity,
                                                uint32_t layerMask = Layers::defaultRaycastMask(),
                                                QueryTriggers triggers = QueryTriggers::Collide);
    // An empty vector stands both for nothing touched and for no system in the world.
    static std::vector<Collider*> overlapSphere(const Component& caller, const Vec3& center,
                                                float radius,
                                                uint32_t layerMask = Layers::defaultRaycastMask(),
                                                QueryTriggers triggers = QueryTriggers::Collide);
};

}  // namespace engine
