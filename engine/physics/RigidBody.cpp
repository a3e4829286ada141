/*
 * Keeps a body's settings in the component and carries them to its record in the physics world.
 * Setters for mass, gravity, constraints and the like store a checked value and call bodyChanged,
 * while velocities, forces and sleep act directly on the library's body, which bodyOf hands out
 * once pending changes are flushed. Getters of motion and pose read that same body and fall back
 * on stored values or the transform when there is none. Moves are only noted in the record. Calls
 * on the library's body pass through bodyOf, which gives null without a world, a record or a body
 * in the world.
 */
#include "engine/physics/RigidBody.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::toBt;
using physics_detail::toGlm;

namespace {

// The body in the physics world with pending changes applied, or null.
btRigidBody* bodyOf(physics_detail::PhysicsWorld* world, physics_detail::BodyRec*& rec) {
    if (world == nullptr || rec == nullptr) return nullptr;
    // Even a plain getter can run the flush here, so reading a velocity may apply pending changes.
    if (!rec->body || rec->rebuild) world->flush(false);
    // The record is tested again because a caller that passes rec_ itself shares it with the
    // world, which may change it during the flush.
    return rec != nullptr && rec->inWorld ? rec->body.get() : nullptr;
}

}  // namespace

// The world's record points back at this component, so it must let go before the memory does.
RigidBody::~RigidBody() {
    if (world_ != nullptr) world_->removeBody(*this);
}

void RigidBody::onEnable() {
    PhysicsSystem* system = world().system<PhysicsSystem>();
    if (system == nullptr) {
        Log::once("physics.noSystem", "no PhysicsSystem in the world: colliders and bodies do nothing");
        return;
    }
    system->impl().addBody(*this);
}

void RigidBody::onDisable() {
    if (world_ != nullptr) world_->removeBody(*this);
}

// The key holds the field but not the reason, so a second refusal of the same field for another
// reason logs nothing. Returning false lets checked() pass the result straight on.
bool RigidBody::refuse(const char* field, const char* why) const {
    Log::once("physics.refused.RigidBody." + std::string(field) + "." + std::to_string(id().asInteger()),
              "RigidBody on '" + gameObject().name() + "': " + field + " refused, " + why +
                  "; the old value is kept",
              Log::Level::Error);
    return false;
}

bool RigidBody::checked(const char* field, const Vec3& v) const {
    return math::isFinite(v) || refuse(field, "must be finite");
}

void RigidBody::setMass(float kg) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too;
    // isfinite then catches infinity.
    if (!(kg > 0) || !std::isfinite(kg)) {
        refuse("mass", "must be finite and above 0");
        return;
    }
    if (kg == mass_) return;
    mass_ = kg;
    if (world_ != nullptr) world_->bodyChanged(*this);
}

void RigidBody::setDrag(float drag) {
    if (!(drag >= 0) || !std::isfinite(drag)) {
        refuse("drag", "must be finite and 0 or more");
        return;
    }
    // Unlike setMass, this does not call bodyChanged: the value is only stored.
    drag_ = drag;
}

void RigidBody::setAngularDrag(float drag) {
    if (!(drag >= 0) || !std::isfinite(drag)) {
        refuse("angularDrag", "must be finite and 0 or more");
        return;
    }
    angularDrag_ = drag;
}

void RigidBody::setUseGravity(bool use) {
    if (use == useGravity_) return;
    useGravity_ = use;
    if (world_ != nullptr) world_->bodyChanged(*this);
}

// While this is on, forces, torques and sleep() do nothing and the velocity setters only store
// their value.
void RigidBody::setKinematic(bool kinematic) {
    if (kinematic == kinematic_) return;
    kinematic_ = kinematic;
    if (world_ != nullptr) world_->bodyChanged(*this);
}

void RigidBody::setConstraints(uint32_t constraints) {
    // Unknown bits go before the comparison, so 0x41 counts as 0x01 and causes no change if that
    // is already set.
    constraints &= RigidbodyConstraints::FreezeAll;
    if (constraints == constraints_) return;
    constraints_ = constraints;
    if (world_ != nullptr) world_->bodyChanged(*this);
}

Vec3 RigidBody::velocity() const {
    physics_detail::BodyRec* rec = rec_;
    if (btRigidBody* b = bodyOf(world_, rec)) return toGlm(b->getLinearVelocity());
    return velocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (!checked("velocity", v)) return;
    // Stored even when the body is kinematic or absent, and before the axis factors below are
    // applied.
    velocity_ = v;
    if (btRigidBody* b = bodyOf(world_, rec_); b != nullptr && !kinematic_) {
        // The product is taken per axis: a linear factor of (1, 0, 1) turns (3, 4, 5) into (3, 0,
        // 5).
        b->setLinearVelocity(toBt(v) * b->getLinearFactor());
        // Setting a velocity does not wake a sleeping body by itself. Zero is left out, so
        // stopping a resting body lets it sleep on.
        if (v != Vec3(0)) b->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    physics_detail::BodyRec* rec = rec_;
    if (btRigidBody* b = bodyOf(world_, rec)) return toGlm(b->getAngularVelocity());
    return angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (!checked("angularVelocity", w)) return;
    angularVelocity_ = w;
    btRigidBody* b = bodyOf(world_, rec_);
    if (b == nullptr || kinematic_) return;
    // Frozen turning stays frozen about the body's own axes.
    const btMatrix3x3& r = b->getWorldTransform().getBasis();
    // The transpose of a rotation is its inverse, so this gives the spin about the body's own
    // axes. For a body turned 90 degrees about Z, a world spin of (0, 2, 0) becomes (2, 0, 0), and
    // freezing X removes all of it.
    btVector3 local = r.transpose() * toBt(w);
    if (constraints_ & RigidbodyConstraints::FreezeRotationX) local.setX(0);
    if (constraints_ & RigidbodyConstraints::FreezeRotationY) local.setY(0);
    if (constraints_ & RigidbodyConstraints::FreezeRotationZ) local.setZ(0);
    b->setAngularVelocity(r * local);
    if (w != Vec3(0)) b->activate(true);
}

// The library's "local point" is an offset from the centre of mass along world axes, not a point
// in object space. With velocity (0, 0, 5), spin (0, 2, 0) and offset (1, 0, 0) the result is (0,
// 0, 3).
Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
    physics_detail::BodyRec* rec = rec_;
    if (btRigidBody* b = bodyOf(world_, rec))
        return toGlm(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
    return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
}

Vec3 RigidBody::centerOfMass() const {
    if (comSet_) return com_;
    physics_detail::BodyRec* rec = rec_;
    return bodyOf(world_, rec) != nullptr ? rec->comLocal : Vec3(0);
}

void RigidBody::setCenterOfMass(const Vec3& local) {
    if (!checked("centerOfMass", local)) return;
    // comSet_ is tested as well because com_ starts at zero: setting (0, 0, 0) for the first time
    // must still replace the computed centre.
    if (comSet_ && local == com_) return;
    comSet_ = true;
    com_ = local;
    if (world_ != nullptr) world_->bodyChanged(*this);
}

void RigidBody::resetCenterOfMass() {
    if (!comSet_) return;
    comSet_ = false;
    if (world_ != nullptr) world_->bodyChanged(*this);
}

Vec3 RigidBody::worldCenterOfMass() const {
    physics_detail::BodyRec* rec = rec_;
    if (btRigidBody* b = bodyOf(world_, rec)) return toGlm(b->getCenterOfMassPosition());
    return transform().transformPoint(centerOfMass());
}

Vec3 RigidBody::inertiaTensor() const {
    physics_detail::BodyRec* rec = rec_;
    return bodyOf(world_, rec) != nullptr ? rec->inertia : Vec3(0.1f * mass_);
}

Vec3 RigidBody::position() const {
    physics_detail::BodyRec* rec = rec_;
    if (btRigidBody* b = bodyOf(world_, rec)) {
        const btTransform& f = b->getWorldTransform();
        // The library places a body by its centre of mass, so the offset is turned into world axes
        // and taken off. An unrotated body at (10, 0, 0) with offset (0, 1, 0) has its object at
        // (10, -1, 0).
        return toGlm(f.getOrigin() - f.getBasis() * rec->comOffset);
    }
    return transform().position();
}

Quat RigidBody::rotation() const {
    physics_detail::BodyRec* rec = rec_;
    if (btRigidBody* b = bodyOf(world_, rec)) return toGlm(b->getWorldTransform().getRotation());
    return transform().rotation();
}

void RigidBody::movePosition(const Vec3& position) {
    if (!checked("movePosition", position)) return;
    if (rec_ == nullptr) {
        transform().setPosition(position);
        return;
    }
    // Only the latest target is kept: a second call before it is used overwrites the first.
    rec_->hasMovePosition = true;
    rec_->movePosition = position;
}

void RigidBody::moveRotation(const Quat& rotation) {
    // A rotation of almost no length has no direction to keep, and normalizing it would divide by
    // nearly zero.
    if (!math::isFinite(rotation) || glm::length(rotation) < 1e-6f) {
        refuse("moveRotation", "must be a finite, non-zero rotation");
        return;
    }
    const Quat r = glm::normalize(rotation);
    if (rec_ == nullptr) {
        transform().setRotation(r);
        return;
    }
    rec_->hasMoveRotation = true;
    rec_->moveRotation = r;
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (!checked("addForce", force)) return;
    btRigidBody* b = bodyOf(world_, rec_);
    if (b == nullptr || kinematic_) return;
    const btVector3 f = toBt(force);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        // The library divides by the mass, so multiplying first cancels it: 2 m/s^2 on 1000 kg is
        // applied as 2000 N.
        case ForceMode::Acceleration: b->applyCentralForce(f * mass_); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(f * mass_); break;
    }
    // The library does not move a sleeping body, so the force would be lost on it. A zero force
    // wakes it too.
    b->activate(true);
}

void RigidBody::addRelativeForce(const Vec3& localForce, ForceMode mode) {
    if (!checked("addRelativeForce", localForce)) return;
    // Uses the pose in the physics world, not the transform's, which may be an interpolated one.
    addForce(rotation() * localForce, mode);
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    if (!checked("addForceAtPosition", force) || !checked("addForceAtPosition", worldPoint)) return;
    btRigidBody* b = bodyOf(world_, rec_);
    if (b == nullptr || kinematic_) return;
    // The lever arm from the centre of mass; a force whose line misses that centre also turns the
    // body.
    const btVector3 rel = toBt(worldPoint) - b->getCenterOfMassPosition();
    const float scale = (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) ? mass_ : 1.0f;
    const btVector3 f = toBt(force) * scale;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        b->applyForce(f, rel);
    } else {
        b->applyImpulse(f, rel);
    }
    b->activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    if (!checked("addTorque", torque)) return;
    btRigidBody* b = bodyOf(world_, rec_);
    if (b == nullptr || kinematic_) return;
    btVector3 t = toBt(torque);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // An angular acceleration (or change) becomes a torque (or impulse) through the
        // body's inertia about its own axes.
        const btMatrix3x3& r = b->getWorldTransform().getBasis();
        btVector3 local = r.transpose() * t;
        // Multiplies axis by axis, which is right only in the body's own axes: an acceleration of
        // (1, 1, 1) with inertia (2, 4, 6) needs a torque of (2, 4, 6).
        local *= toBt(rec_->inertia);
        t = r * local;
    }
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        b->applyTorque(t);
    } else {
        b->applyTorqueImpulse(t);
    }
    b->activate(true);
}

void RigidBody::addRelativeTorque(const Vec3& localTorque, ForceMode mode) {
    if (!checked("addRelativeTorque", localTorque)) return;
    addTorque(rotation() * localTorque, mode);
}

bool RigidBody::isSleeping() const {
    physics_detail::BodyRec* rec = rec_;
    btRigidBody* b = bodyOf(world_, rec);
    return b != nullptr && b->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::sleep() {
    btRigidBody* b = bodyOf(world_, rec_);
    if (b == nullptr || kinematic_) return;
    // Cleared first so that the body does not resume its old motion when woken.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
    if (btRigidBody* b = bodyOf(world_, rec_)) b->activate(true);
}

}  // namespace engine
