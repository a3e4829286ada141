/*
 * Checks the arguments of physics queries and passes the good ones to the PhysicsWorld this system
 * owns. Unusable input returns an empty result before the world is asked; otherwise directions are
 * normalised and lengths capped on the way. The scene and frame hooks drive the same world:
 * loading binds it to the scene, the fixed step advances it, animate interpolates and unloading
 * clears it.
 */
#include "engine/physics/PhysicsSystem.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// The usable length of a query, or a negative value when the query finds nothing.
float queryLength(float maxDistance) {
    // NaN needs its own test: `NaN < 0` is false and std::min would hand the NaN on. Zero passes
    // as a valid length, and infinity comes out as 100000.
    if (std::isnan(maxDistance) || maxDistance < 0) return -1;
    return std::min(maxDistance, PhysicsSystem::kMaxQueryDistance);
}

bool usableDirection(const Vec3& origin, const Vec3& direction) {
    // The squared length must exceed 1e-12, so a direction shorter than about 1e-6 is refused and
    // normalize never divides by zero.
    return math::isFinite(origin) && math::isFinite(direction) && glm::dot(direction, direction) > 1e-12f;
}

}  // namespace

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<physics_detail::PhysicsWorld>()) {}

// Defined here because the header only declares PhysicsWorld, and unique_ptr needs the full type
// to delete it.
PhysicsSystem::~PhysicsSystem() = default;

Vec3 PhysicsSystem::gravity() const { return world_->gravity(); }

void PhysicsSystem::setGravity(const Vec3& gravity) {
    if (!math::isFinite(gravity)) {
        Log::error("PhysicsSystem: gravity refused, it must be finite; the old value is kept");
        return;
    }
    world_->setGravity(gravity);
}

std::optional<RaycastHit> PhysicsSystem::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
    const float length = queryLength(maxDistance);
    if (length < 0 || !usableDirection(origin, direction)) return std::nullopt;
    return world_->raycast(origin, glm::normalize(direction), length, layerMask, triggers == QueryTriggers::Collide);
}

std::optional<RaycastHit> PhysicsSystem::linecast(const Vec3& start, const Vec3& end, uint32_t layerMask,
                                                  QueryTriggers triggers) {
    if (!math::isFinite(end)) return std::nullopt;
    // The length goes separately because raycast normalises the direction. Equal points give a
    // zero direction and find nothing.
    return raycast(start, end - start, glm::length(end - start), layerMask, triggers);
}

std::optional<RaycastHit> PhysicsSystem::sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                                    float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    const float length = queryLength(maxDistance);
    // `!(radius > 0)` also refuses NaN, which `radius <= 0` would let through.
    if (length < 0 || !usableDirection(origin, direction) || !(radius > 0) || !std::isfinite(radius))
        return std::nullopt;
    return world_->sphereCast(origin, radius, glm::normalize(direction), length, layerMask,
                              triggers == QueryTriggers::Collide);
}

std::vector<Collider*> PhysicsSystem::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) {
    if (!math::isFinite(center) || !(radius > 0) || !std::isfinite(radius)) return {};
    return world_->overlapSphere(center, std::min(radius, kMaxQueryDistance), layerMask,
                                 triggers == QueryTriggers::Collide);
}

// Passing true reads the moved transforms without the pose epoch check that flushForQuery makes
// first.
void PhysicsSystem::syncTransforms() { world_->flush(true); }

size_t PhysicsSystem::bodyCount() const { return world_->bodyCount(); }
size_t PhysicsSystem::colliderCount() const { return world_->colliderCount(); }

void PhysicsSystem::sceneLoaded(Scene& scene) { world_->bindScene(scene); }
void PhysicsSystem::sceneUnloading(Scene&) { world_->clear(); }
void PhysicsSystem::physicsStep(float fixedDeltaTime) { world_->step(fixedDeltaTime); }
void PhysicsSystem::animate(float) { world_->interpolate(); }

}  // namespace engine
