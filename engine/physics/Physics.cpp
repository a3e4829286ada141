/*
 * Forwards each static query to the PhysicsSystem of the calling component's world. The four
 * queries look that system up through of() and then either pass their arguments on unchanged or,
 * when the lookup gave null, return an empty result. Nothing is stored or checked here: limits on
 * lengths, directions and radii are applied by the system.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

PhysicsSystem* Physics::of(const Component& caller) {
    PhysicsSystem* system = caller.world().system<PhysicsSystem>();
    // One key serves all the query kinds, so a raycast and a later overlapSphere in a world
    // without a system share a single message.
    if (system == nullptr) Log::once("physics.noSystem.query", "physics query without a PhysicsSystem: nothing is found");
    return system;
}

std::optional<RaycastHit> Physics::raycast(const Component& caller, const Vec3& origin, const Vec3& direction,
                                           float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    PhysicsSystem* p = of(caller);
    return p != nullptr ? p->raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::linecast(const Component& caller, const Vec3& start, const Vec3& end,
                                            uint32_t layerMask, QueryTriggers triggers) {
    PhysicsSystem* p = of(caller);
    return p != nullptr ? p->linecast(start, end, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::sphereCast(const Component& caller, const Vec3& origin, float radius,
                                              const Vec3& direction, float maxDistance, uint32_t layerMask,
                                              QueryTriggers triggers) {
    PhysicsSystem* p = of(caller);
    return p != nullptr ? p->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::vector<Collider*> Physics::overlapSphere(const Component& caller, const Vec3& center, float radius,
                                              uint32_t layerMask, QueryTriggers triggers) {
    PhysicsSystem* p = of(caller);
    return p != nullptr ? p->overlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

}  // namespace engine
