// The step of PhysicsWorld: moves asked for by game code, wheels, the sweep ahead of fast
// bodies, the library's step, and the poses written back and interpolated between steps.

#include "engine/physics/PhysicsWorld.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelSolver.h"

namespace engine::physics_detail {

namespace {

// A body that would move further than this in a step is swept against the static world
// first (m): discrete contacts would only find the floor once it is that deep inside.
constexpr float kSweepSlop = 0.04f;

// The first static, solid surface that a body's shape meets on its way, facing the motion.
struct StaticSweep : btCollisionWorld::ClosestConvexResultCallback {
    StaticSweep(const PhysicsWorld& w, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(w), motion(to - from) {
        m_collisionFilterGroup = kGroupDynamic;
        m_collisionFilterMask = kGroupStatic;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((proxy->m_collisionFilterGroup & m_collisionFilterMask) == 0) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0 &&
               world.ownerOf(o) == nullptr;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the shape slides along or leaves (the floor under a runner) does not stop it.
        if (n.dot(motion) >= -0.1f * motion.length()) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld& world;
    btVector3 motion;
};

}  // namespace

void PhysicsWorld::driveKinematic(BodyRec& b, float dt) {
    btTransform target = bodyFrameOf(b);
    if (b.hasMovePosition || b.hasMoveRotation) {
        const Transform& t = b.object->transform();
        const Vec3 pos = b.hasMovePosition ? b.movePosition : t.position();
        const Quat rot = b.hasMoveRotation ? b.moveRotation : t.rotation();
        target = toBt(pos, rot);
        target.setOrigin(toBt(pos) + target.getBasis() * b.comOffset);
    }
    const btTransform& now = b.body->getWorldTransform();
    btRigidBody& body = *b.body;
    // A kinematic body that stays where it was, already at rest, is left as it is: driving
    // it would only write what it holds (its bounds and its riders' are refreshed by the
    // step as for every awake body).
    const btVector3 zero(0, 0, 0);
    if (target == now && body.getInterpolationWorldTransform() == now && body.getLinearVelocity() == zero &&
        body.getAngularVelocity() == zero && body.getInterpolationLinearVelocity() == zero &&
        body.getInterpolationAngularVelocity() == zero)
        return;
    const btVector3 v = (target.getOrigin() - now.getOrigin()) / dt;
    btQuaternion dq = target.getRotation() * now.getRotation().inverse();
    if (dq.w() < 0) dq = -dq;
    const float angle = dq.getAngle();
    const btVector3 w = angle > 1e-6f ? dq.getAxis() * (angle / dt) : btVector3(0, 0, 0);
    b.body->setLinearVelocity(v);
    b.body->setAngularVelocity(w);
    b.body->setInterpolationLinearVelocity(v);
    b.body->setInterpolationAngularVelocity(w);
    b.body->setWorldTransform(target);
    b.body->setInterpolationWorldTransform(target);
    refreshAabb(*b.body);
    updateRiders(b);
}

void PhysicsWorld::applyMoves(BodyRec& b, float dt) {
    if (b.comp->kinematic_) {
        driveKinematic(b, dt);
        return;
    }
    if (!b.hasMovePosition && !b.hasMoveRotation) return;
    const Transform& t = b.object->transform();
    const Vec3 pos = b.hasMovePosition ? b.movePosition : t.position();
    const Quat rot = b.hasMoveRotation ? b.moveRotation : t.rotation();
    btTransform frame = toBt(pos, rot);
    frame.setOrigin(toBt(pos) + frame.getBasis() * b.comOffset);
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    b.body->activate(true);
    refreshAabb(*b.body);
    updateRiders(b);
}

void PhysicsWorld::step(float dt) {
    if (scene_ == nullptr || !(dt > 0)) return;
    lastDt_ = dt;
    flush(true);
    for (BodyRec* b : worldBodies()) {
        applyMoves(*b, dt);
        btRigidBody& body = *b->body;
        if (!b->comp->kinematic_) {
            const float drag = b->comp->drag_, angular = b->comp->angularDrag_;
            if (drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1 + drag * dt));
            if (angular > 0) body.setAngularVelocity(body.getAngularVelocity() / (1 + angular * dt));
        }
        b->v0 = b->landed ? b->landingVelocity : body.getLinearVelocity();
        b->landed = false;
        b->w0 = body.getAngularVelocity();
        b->com0 = body.getCenterOfMassPosition();
    }
    WheelSolver::step(*this, wheelBodies_, dt);
    for (BodyRec* b : worldBodies())
        if (!b->comp->kinematic_ && !b->members.empty()) sweepAhead(*b, dt);
    trees_.noteMoving(*broadphase_);
    dynamics_->stepSimulation(dt, 0, dt);
    trees_.syncMoving(*broadphase_);  // the step moved boxes, and the broadphase regrouped its leaves
    for (BodyRec* b : worldBodies()) {
        const uint32_t k = b->comp->constraints_ & RigidbodyConstraints::FreezeRotation;
        if (k == 0 || b->comp->kinematic_) continue;
        // Turning is frozen about the body's own axes: drop what the solver left there.
        const btMatrix3x3& r = b->body->getWorldTransform().getBasis();
        btVector3 local = r.transpose() * b->body->getAngularVelocity();
        if (k & RigidbodyConstraints::FreezeRotationX) local.setX(0);
        if (k & RigidbodyConstraints::FreezeRotationY) local.setY(0);
        if (k & RigidbodyConstraints::FreezeRotationZ) local.setZ(0);
        b->body->setAngularVelocity(r * local);
    }
    writeBack();
    // What the step wrote to the transforms is what the world holds already.
    scannedEpoch_ = Transform::poseEpoch();
    lastStepTime_ = scene_->world().time().timeSinceLevelLoad();
    collectEvents();
}

// Discrete contacts only meet a surface once the body is inside it: a walker landing at
// 20 m/s would sink 0.4 m in a step and the solver would take many steps to push it out.
// A fast body's convex shapes are swept along the step's motion instead, and the speed
// into the first static surface they meet is cut to what just closes the gap, so that the
// step ends just inside it and the contact of the next step holds it there (and reports the
// speed it came with). Bouncy pairs are left to the solver so that they bounce.
void PhysicsWorld::sweepAhead(BodyRec& b, float dt) {
    btRigidBody& body = *b.body;
    if (!body.isActive()) return;
    const btVector3 linear = body.getLinearFactor();
    const btVector3 v = body.getLinearVelocity();
    const btVector3 next = (v + (body.getGravity() + body.getTotalForce() * body.getInvMass()) * dt) * linear;
    const btVector3 motion = next * dt;
    if (motion.length2() < kSweepSlop * kSweepSlop) return;
    float best = 1;
    btVector3 normal(0, 0, 0);
    for (ColliderRec* m : b.members) {
        if (m->comp->bounciness() > 0 || !m->use->isConvex() || m->child < 0) continue;
        const btTransform from = body.getWorldTransform() * b.compound->getChildTransform(m->child);
        btTransform to = from;
        to.setOrigin(from.getOrigin() + motion);
        StaticSweep sweep(*this, from.getOrigin(), to.getOrigin());
        sweepWalk(*static_cast<const btConvexShape*>(m->use), from, to, sweep, QueryTrees::bit(QueryTrees::kSolid));
        if (!sweep.hasHit() || sweep.m_closestHitFraction >= best) continue;
        const ColliderRec* hit = colliderOf(sweep.m_hitCollisionObject, -1);
        if (hit != nullptr && hit->comp->bounciness() > 0) continue;
        best = sweep.m_closestHitFraction;
        normal = sweep.m_hitNormalWorld.normalized();
    }
    if (best >= 1) return;
    const float approach = -next.dot(normal);                 // m/s into the surface
    const float allowed = (best * -motion.dot(normal) + kRestingOverlap) / dt;  // closes the gap
    if (approach <= allowed) return;
    b.landed = true;
    b.landingVelocity = v;
    body.setLinearVelocity(v + normal * (approach - allowed));
}

void PhysicsWorld::writeBack() {
    for (BodyRec* b : worldBodies()) {
        Transform& t = b->object->transform();
        const bool moved = b->hasMovePosition || b->hasMoveRotation;
        if (b->comp->kinematic_) {
            if (moved) {
                t.setPositionAndRotation(b->hasMovePosition ? b->movePosition : t.position(),
                                         b->hasMoveRotation ? b->moveRotation : t.rotation());
            }
        } else if (b->body->isActive() || moved || b->interpolated) {
            const btTransform& frame = b->body->getWorldTransform();
            const Vec3 pos = toGlm(frame.getOrigin() - frame.getBasis() * b->comOffset);
            const Quat rot = toGlm(frame.getRotation());
            t.setPositionAndRotation(pos, rot);
            b->prevPos = b->currPos;
            b->prevRot = b->currRot;
            b->currPos = pos;
            b->currRot = rot;
            b->interpolated = false;
            updateRiders(*b);
        }
        b->hasMovePosition = b->hasMoveRotation = false;
    }
    // Only now, with every body placed, are the versions final.
    for (BodyRec* b : worldBodies()) markSeen(*b);
}

void PhysicsWorld::markSeen(BodyRec& b) {
    b.seenPose = b.object->transform().poseVersion();
    for (ColliderRec* m : b.members) m->seenPose = m->comp->transform().poseVersion();
    for (ColliderRec* r : b.riders) r->seenPose = r->comp->transform().poseVersion();
    for (WheelRec* w : b.wheels) w->seenPose = w->comp->transform().poseVersion();
}

void PhysicsWorld::interpolate() {
    if (scene_ == nullptr) return;
    // The frame's clock runs ahead of the last step's by the time not yet stepped: the
    // pose shown lags one step behind, that far from the last but one step to the last.
    const double now = scene_->world().time().timeSinceLevelLoad();
    const float alpha = math::clamp01(float((now - lastStepTime_) / lastDt_));
    for (BodyRec* b : worldBodies()) {
        if (!b->comp->interpolate_ || b->comp->kinematic_ || !b->body->isActive()) continue;
        Transform& t = b->object->transform();
        if (t.poseVersion() != b->seenPose) continue;  // moved by game code: leave it
        t.setPositionAndRotation(glm::mix(b->prevPos, b->currPos, alpha),
                                 math::slerp(b->prevRot, b->currRot, alpha));
        b->interpolated = true;
    }
    for (BodyRec* b : worldBodies())
        if (b->interpolated) markSeen(*b);
}

}  // namespace engine::physics_detail
