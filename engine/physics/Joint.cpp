/*
 * Links a joint component to the physics world that simulates it. Enabling hands it to the
 * PhysicsSystem's implementation; disabling or destroying takes it out if world_ is set. The
 * setters store a value and call changed(), which does nothing while world_ is null, so a joint
 * can be set up before it is enabled.
 */
#include "engine/physics/Joint.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

Joint::~Joint() {
    if (world_ != nullptr) world_->removeJoint(*this);
}

void Joint::onEnable() {
    PhysicsSystem* system = world().system<PhysicsSystem>();
    if (system == nullptr) {
        Log::once("physics.noSystem", "no PhysicsSystem in the world: colliders and bodies do nothing");
        return;
    }
    system->impl().addJoint(*this);
}

void Joint::onDisable() {
    if (world_ != nullptr) world_->removeJoint(*this);
}

bool Joint::refuse(const char* field, const char* why) const {
    // Type, field and id make up the key, so repeated refusals of one field on one joint share a
    // single message.
    Log::once("physics.refused." + typeName() + "." + field + "." + std::to_string(id().asInteger()),
              typeName() + " on '" + gameObject().name() + "': " + field + " refused, " + why +
                  "; the old value is kept",
              Log::Level::Error);
    return false;
}

void Joint::changed() {
    if (world_ != nullptr) world_->jointChanged(*this);
}

RigidBody* Joint::connectedBody() const { return connected_.get(); }

void Joint::setConnectedBody(RigidBody* body) {
    connected_ = body;
    changed();
}

void Joint::setAnchor(const Vec3& local) {
    if (!math::isFinite(local)) {
        refuse("anchor", "must be finite");
        return;
    }
    anchor_ = local;
    changed();
}

void Joint::setAxis(const Vec3& local) {
    if (!math::isFinite(local) || glm::length(local) < 1e-6f) {
        refuse("axis", "must be finite and not zero");
        return;
    }
    // Kept at unit length: (0, 2, 0) is stored, and read back, as (0, 1, 0).
    axis_ = glm::normalize(local);
    changed();
}

void Joint::setEnableCollision(bool on) {
    enableCollision_ = on;
    changed();
}

}  // namespace engine
