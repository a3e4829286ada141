// Joints of PhysicsWorld: hinge and cone-twist constraints between a body and the world or
// a connected body, made again whenever either body is rebuilt.

#include "engine/physics/PhysicsWorld.h"

#include "engine/core/GameObject.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics_detail {

// Adding a joint twice does nothing. joints_ owns the record, while jointList_ and j.rec_ hold
// plain pointers to it. No constraint is made here; the record is only queued.
void PhysicsWorld::addJoint(Joint& j) {
    if (joints_.count(&j)) return;
    bindScene(j.scene());
    auto rec = std::make_unique<JointRec>();
    rec->comp = &j;
    rec->object = &j.gameObject();
    rec->connected = j.connected_.id();
    j.rec_ = rec.get();
    j.world_ = this;
    jointList_.push_back(rec.get());
    queue(*rec);
    joints_[&j] = std::move(rec);
}

void PhysicsWorld::removeJoint(Joint& j) {
    auto it = joints_.find(&j);
    if (it == joints_.end()) return;
    // The constraint and each plain pointer to the record must go before the erase at the end,
    // which frees the record.
    removeJointConstraint(*it->second);
    eraseValue(jointList_, it->second.get());
    eraseValue(dirtyJoints_, it->second.get());
    j.rec_ = nullptr;
    j.world_ = nullptr;
    joints_.erase(it);
}

// Takes over the connected body's new id and drops the old constraint at once, so the joint holds
// nothing until it is rebuilt.
void PhysicsWorld::jointChanged(Joint& j) {
    auto it = joints_.find(&j);
    if (it == joints_.end()) return;
    it->second->connected = j.connected_.id();
    removeJointConstraint(*it->second);
    queue(*it->second);
}

// The library's world keeps only a pointer to the constraint, so it is taken out there before it
// is freed. Without a constraint this just clears the two body pointers.
void PhysicsWorld::removeJointConstraint(JointRec& j) {
    if (j.constraint) {
        dynamics_->removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    j.a = j.b = nullptr;
}

// Makes the constraint from the present poses of the bodies, so the pose at this moment becomes
// the joint's reference. Each early return leaves the joint without a constraint.
void PhysicsWorld::rebuildJoint(JointRec& j) {
    removeJointConstraint(j);
    Joint& comp = *j.comp;
    auto it = bodyByObject_.find(&comp.gameObject());
    // Both sides must be in the library's world (an idle kinematic body is not, see
    // rebuildBody); the joint is made again when they come in.
    if (it == bodyByObject_.end() || !it->second->body || !it->second->inWorld) return;
    BodyRec* a = it->second;
    BodyRec* b = nullptr;
    if (RigidBody* other = comp.connectedBody()) {
        // A connected body that is not ready, or is the joint's own body, leaves the joint unmade;
        // it does not fall back to a joint with the world.
        if (other->rec_ == nullptr || !other->rec_->body || !other->rec_->inWorld || other->rec_ == a) return;
        b = other->rec_;
    }
    const Transform& t = comp.transform();
    const Vec3 anchorWorld = t.transformPoint(comp.anchor());
    const Vec3 axisWorld = glm::normalize(t.transformDirection(comp.axis()));
    const btTransform frameA = a->body->getWorldTransform();
    const btTransform toA = frameA.inverse();
    btTypedConstraint* made = nullptr;
    if (comp.kind() == Joint::Kind::Hinge) {
        const auto& h = static_cast<const HingeJoint&>(comp);
        const btVector3 pivotA = toA * toBt(anchorWorld);
        // Directions go through the rotation alone; the full transform would add the body's
        // position to them.
        const btVector3 axisA = toA.getBasis() * toBt(axisWorld);
        btHingeConstraint* hinge;
        if (b != nullptr) {
            const btTransform toB = b->body->getWorldTransform().inverse();
            hinge = new btHingeConstraint(*a->body, *b->body, pivotA, toB * toBt(anchorWorld), axisA,
                                          toB.getBasis() * toBt(axisWorld));
        } else {
            hinge = new btHingeConstraint(*a->body, pivotA, axisA);
        }
        if (h.useLimits()) hinge->setLimit(h.minAngle() * math::kDeg2Rad, h.maxAngle() * math::kDeg2Rad);
        made = hinge;
    } else {
        const auto& ct = static_cast<const ConeTwistJoint&>(comp);
        Vec3 swing = t.transformDirection(ct.swingAxis());
        // Removes the part of swing along the main axis, so the two are perpendicular: with axis
        // (1, 0, 0), a swing of (1, 1, 0) becomes (0, 1, 0).
        swing = glm::normalize(swing - axisWorld * glm::dot(swing, axisWorld));
        const Vec3 third = glm::cross(axisWorld, swing);
        // The constructor takes rows, so the three axes end up as columns: twist on x, swing on y
        // and the third on z.
        btMatrix3x3 basis(axisWorld.x, swing.x, third.x, axisWorld.y, swing.y, third.y, axisWorld.z,
                          swing.z, third.z);
        const btTransform jointWorld(basis, toBt(anchorWorld));
        btConeTwistConstraint* cone;
        if (b != nullptr) {
            cone = new btConeTwistConstraint(*a->body, *b->body, toA * jointWorld,
                                             b->body->getWorldTransform().inverse() * jointWorld);
        } else {
            cone = new btConeTwistConstraint(*a->body, toA * jointWorld);
        }
        // The library takes the swing about z first and the one about y second, hence swingLimit2
        // before swingLimit1.
        cone->setLimit(ct.swingLimit2() * math::kDeg2Rad, ct.swingLimit1() * math::kDeg2Rad,
                       ct.twistLimit() * math::kDeg2Rad);
        made = cone;
    }
    j.constraint.reset(made);
    j.a = a;
    j.b = b;
    // The library's flag turns collisions between the linked bodies off, so the joint's setting is
    // negated.
    dynamics_->addConstraint(made, !comp.enableCollision());
    // A sleeping body would not react to the new constraint until something else woke it.
    a->body->activate(true);
    if (b != nullptr) b->body->activate(true);
}

}  // namespace engine::physics_detail
