/*
 * Ties a collider component to the physics world. Enabling it registers it through the
 * PhysicsSystem, and disabling or destroying it takes it out. Changes are only reported to the
 * world, and bounds() and attachedRigidbody() call flush() to have them applied before they read
 * the record. While world_ is null, setters just store their value.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::~Collider() {
    // Covers a collider destroyed while still registered, which would leave the world a dangling
    // pointer.
    if (world_ != nullptr) world_->removeCollider(*this);
}

void Collider::onEnable() {
    PhysicsSystem* system = world().system<PhysicsSystem>();
    if (system == nullptr) {
        Log::once("physics.noSystem", "no PhysicsSystem in the world: colliders and bodies do nothing");
        return;
    }
    system->impl().addCollider(*this);
}

void Collider::onDisable() {
    if (world_ != nullptr) world_->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == trigger_) return;
    trigger_ = trigger;
    if (world_ != nullptr) world_->colliderChanged(*this);
}

void Collider::setFriction(float friction) {
    if (!(friction >= 0) || !std::isfinite(friction)) return refuse("friction", "must be a finite number of 0 or more");
    friction_ = friction;
    shapeChanged();
}

void Collider::setBounciness(float bounciness) {
    // NaN fails both comparisons and infinity the upper one, so no separate finite test is needed.
    if (!(bounciness >= 0 && bounciness <= 1)) return refuse("bounciness", "must be within 0..1");
    bounciness_ = bounciness;
    shapeChanged();
}

Bounds Collider::bounds() const {
    if (world_ == nullptr || rec_ == nullptr) {
        const Vec3 p = transform().position();
        return {p, p};
    }
    // Flushing can change the record, so rec_ is tested again before use.
    world_->flush(false);
    if (rec_ == nullptr) {
        const Vec3 p = transform().position();
        return {p, p};
    }
    return world_->bounds(*rec_);
}

RigidBody* Collider::attachedRigidbody() const {
    if (world_ == nullptr) return nullptr;
    world_->flush(false);
    return rec_ != nullptr && rec_->body != nullptr ? rec_->body->comp : nullptr;
}

void Collider::shapeChanged() {
    if (world_ != nullptr) world_->colliderChanged(*this);
}

void Collider::refuse(const char* field, const char* why) const {
    // The key holds type, field and object id but not the reason, so a second refusal of the same
    // field stays silent even for another reason.
    Log::once("physics.refused." + typeName() + "." + field + "." + std::to_string(id().asInteger()),
              typeName() + " on '" + gameObject().name() + "': " + field + " refused, " + why +
                  "; the old value is kept",
              Log::Level::Error);
}

}  // namespace engine
