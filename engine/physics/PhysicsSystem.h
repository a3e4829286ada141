#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/WorldSystem.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
namespace physics_detail {
class PhysicsWorld;
}

// The physics world of the loaded scene: add it once with world.addSystem<PhysicsSystem>()
// before building scenes. Each fixed step it moves bodies that game code moved, runs the
// wheel colliders, steps the simulation, writes dynamic bodies back to their transforms
// and then hands out trigger and collision events (exits, enters, stays, in pair order).
//
// Queries may be made at any time on the main thread. They see every collider that is
// enabled, including those made earlier in the same frame. A negative or NaN length, a
// zero or non-finite direction or a radius of 0 or less finds nothing; an infinite length
// is kMaxQueryDistance. A ray or sphere cast that starts inside a collider does not report
// that collider.
class PhysicsSystem : public WorldSystem {
public:
    static constexpr float kMaxQueryDistance = 100000.0f;  // m
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // m/s^2; default (0, -9.81, 0). A non-finite value is refused with a logged message.
    Vec3 gravity() const;
    void setGravity(const Vec3& gravity);

    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = kInfinity,
                                      uint32_t layerMask = Layers::defaultRaycastMask(),
                                      QueryTriggers triggers = QueryTriggers::Collide);
    std::optional<RaycastHit> linecast(const Vec3& start, const Vec3& end,
                                       uint32_t layerMask = Layers::defaultRaycastMask(),
                                       QueryTriggers triggers = QueryTriggers::Collide);
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance = kInfinity,
                                         uint32_t layerMask = Layers::defaultRaycastMask(),
                                         QueryTriggers triggers = QueryTriggers::Collide);
    // Colliders touching the sphere, in the order the search meets them.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                         uint32_t layerMask = Layers::defaultRaycastMask(),
                                         QueryTriggers triggers = QueryTriggers::Collide);

    // Applies pending changes and moves made to transforms now instead of at the next step.
    void syncTransforms();

    size_t bodyCount() const;
    size_t colliderCount() const;

    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void physicsStep(float fixedDeltaTime) override;
    void animate(float deltaTime) override;

    // The world behind the system (engine/physics only).
    physics_detail::PhysicsWorld& impl() { return *world_; }

private:
    std::unique_ptr<physics_detail::PhysicsWorld> world_;
};

}  // namespace engine
