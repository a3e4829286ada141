#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/CollisionMeshShared.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelSolver.h"

namespace engine::physics_detail {

namespace {

// Contacts closer than this count as touching for collision events (m).
constexpr float kContactSlop = 0.01f;
// Bodies slower than these for a while go to sleep (m/s, rad/s).
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
// A body that would move further than this in a step is swept against the static world
// first (m): discrete contacts would only find the floor once it is that deep inside.
constexpr float kSweepSlop = 0.04f;
// How deep resting contacts settle (m).
constexpr float kRestingOverlap = 0.005f;

Vec3 colliderCenter(const Collider& c) {
    switch (c.kind()) {
        case Collider::Kind::Box: return static_cast<const BoxCollider&>(c).center();
        case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(c).center();
        case Collider::Kind::Capsule: return static_cast<const CapsuleCollider&>(c).center();
        case Collider::Kind::Mesh: break;
    }
    return Vec3(0);
}

btTransform frameOf(const Collider& c) {
    const Transform& t = c.transform();
    return toBt(t.transformPoint(colliderCenter(c)), t.rotation());
}

float volumeOf(const ColliderRec& c) {
    switch (c.comp->kind()) {
        case Collider::Kind::Box: return 8 * c.halfExtents.x * c.halfExtents.y * c.halfExtents.z;
        case Collider::Kind::Sphere: return 4.0f / 3.0f * math::kPi * c.radius * c.radius * c.radius;
        case Collider::Kind::Capsule:
            return math::kPi * c.radius * c.radius * (2 * c.halfHeight) +
                   4.0f / 3.0f * math::kPi * c.radius * c.radius * c.radius;
        case Collider::Kind::Mesh: break;
    }
    return 0;
}

bool wants(const GameObject& o, Hook hook) {
    for (const Component* c : o.components())
        if (c->isActiveAndEnabled() && hasHook(c->hookMask(), hook)) return true;
    return false;
}

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p != nullptr; p = p->parent()) ++d;
    return d;
}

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

class PhysicsWorld::Filter : public btOverlapFilterCallback {
public:
    explicit Filter(const PhysicsWorld& world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const BodyRec* b0 = world_.ownerOf(o0);
        const BodyRec* b1 = world_.ownerOf(o1);
        if (b0 == nullptr && b1 == nullptr) {
            const ColliderRec* c0 = world_.colliderOf(o0, -1);
            const ColliderRec* c1 = world_.colliderOf(o1, -1);
            return c0 == nullptr || c1 == nullptr || &c0->comp->gameObject() != &c1->comp->gameObject();
        }
        return !world_.related(b0, b1);
    }

private:
    const PhysicsWorld& world_;
};

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                          solver_.get(), config_.get());
    filter_ = std::make_unique<Filter>(*this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    dynamics_->setGravity(toBt(gravity_));
    // Overlaps (a body placed inside another) are pushed apart by position, not by speed,
    // so nothing is thrown, and most of the way in a step: at the library's default of a
    // fifth per step a figure 0.2 m inside the floor took a second to come out. Only the
    // last centimetre is left to speed, where the same rate makes no visible hop.
    dynamics_->getSolverInfo().m_erp2 = 0.8f;
    dynamics_->getSolverInfo().m_splitImpulsePenetrationThreshold = -2 * kRestingOverlap;
    dynamics_->getSolverInfo().m_linearSlop = kRestingOverlap;
    // Static objects are kept asleep and their boxes updated only when they move.
    dynamics_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() { clear(); }

void PhysicsWorld::bindScene(Scene& scene) {
    if (scene_ != &scene) clear();
    scene_ = &scene;
}

void PhysicsWorld::clear() {
    for (JointRec* rec : jointList_) {
        removeJointConstraint(*rec);
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    for (WheelRec* rec : wheelList_) {
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    for (ColliderRec* rec : colliderList_) {
        if (rec->object) dynamics_->removeCollisionObject(rec->object.get());
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    for (BodyRec* rec : bodyList_) {
        if (rec->inWorld) dynamics_->removeRigidBody(rec->body.get());
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    joints_.clear();
    wheels_.clear();
    colliders_.clear();
    bodies_.clear();
    bodyByObject_.clear();
    colliderList_.clear();
    bodyList_.clear();
    wheelList_.clear();
    jointList_.clear();
    wheelBodies_.clear();
    dirtyColliders_.clear();
    dirtyBodies_.clear();
    dirtyWheels_.clear();
    dirtyJoints_.clear();
    triggerPairs_.clear();
    collisionPairs_.clear();
    scene_ = nullptr;
}

void PhysicsWorld::setGravity(const Vec3& g) {
    gravity_ = g;
    dynamics_->setGravity(toBt(g));
    // The library only updates awake bodies; sleeping ones must learn it too.
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld || !b->comp->useGravity()) continue;
        b->body->setGravity(toBt(g));
        b->body->activate(true);
    }
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::queue(ColliderRec& c) {
    if (!c.queued) c.queued = true, dirtyColliders_.push_back(&c);
}
void PhysicsWorld::queue(BodyRec& b) {
    if (!b.queued) b.queued = true, dirtyBodies_.push_back(&b);
}
void PhysicsWorld::queue(WheelRec& w) {
    if (!w.queued) w.queued = true, dirtyWheels_.push_back(&w);
}
void PhysicsWorld::queue(JointRec& j) {
    if (!j.queued) j.queued = true, dirtyJoints_.push_back(&j);
}

void PhysicsWorld::addCollider(Collider& c) {
    if (colliders_.count(&c)) return;
    bindScene(c.scene());
    auto rec = std::make_unique<ColliderRec>();
    rec->comp = &c;
    c.rec_ = rec.get();
    c.world_ = this;
    colliderList_.push_back(rec.get());
    queue(*rec);
    colliders_[&c] = std::move(rec);
}

void PhysicsWorld::removeCollider(Collider& c) {
    auto it = colliders_.find(&c);
    if (it == colliders_.end()) return;
    ColliderRec* rec = it->second.get();
    endPairsOf(*rec);
    detachCollider(*rec);
    eraseValue(colliderList_, rec);
    eraseValue(dirtyColliders_, rec);
    c.rec_ = nullptr;
    c.world_ = nullptr;
    colliders_.erase(it);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    auto it = colliders_.find(&c);
    if (it == colliders_.end()) return;
    it->second->shapeDirty = true;
    queue(*it->second);
}

void PhysicsWorld::addBody(RigidBody& b) {
    if (bodies_.count(&b)) return;
    bindScene(b.scene());
    auto rec = std::make_unique<BodyRec>();
    rec->comp = &b;
    rec->object = &b.gameObject();
    b.rec_ = rec.get();
    b.world_ = this;
    bodyByObject_.emplace(rec->object, rec.get());
    bodyList_.push_back(rec.get());
    bodiesUnsorted_ = true;
    queue(*rec);
    bodies_[&b] = std::move(rec);
    markSubtree(b.gameObject());
    // Joints naming this body as their connected one can now be made.
    for (JointRec* jr : jointList_) queue(*jr);
}

void PhysicsWorld::removeBody(RigidBody& b) {
    auto it = bodies_.find(&b);
    if (it == bodies_.end()) return;
    BodyRec* rec = it->second.get();
    // Keep the velocity for when the body comes back.
    if (rec->body) {
        b.velocity_ = toGlm(rec->body->getLinearVelocity());
        b.angularVelocity_ = toGlm(rec->body->getAngularVelocity());
    }
    for (JointRec* jr : jointList_) {
        if (jr->a == rec || jr->b == rec) {
            removeJointConstraint(*jr);
            queue(*jr);
        }
    }
    for (ColliderRec* m : rec->members) m->body = nullptr, m->child = -1, queue(*m);
    for (ColliderRec* r : rec->riders) r->body = nullptr, queue(*r);
    for (WheelRec* w : rec->wheels) w->body = nullptr, w->grounded = false, queue(*w);
    if (rec->inWorld) dynamics_->removeRigidBody(rec->body.get());
    auto range = bodyByObject_.equal_range(rec->object);
    for (auto i = range.first; i != range.second; ++i)
        if (i->second == rec) {
            bodyByObject_.erase(i);
            break;
        }
    // Another enabled body on the same object takes over.
    for (BodyRec* other : bodyList_)
        if (other != rec && other->object == rec->object) bodyByObject_.emplace(other->object, other);
    eraseValue(bodyList_, rec);
    eraseValue(wheelBodies_, rec);
    eraseValue(dirtyBodies_, rec);
    markSubtree(*rec->object);
    b.rec_ = nullptr;
    b.world_ = nullptr;
    bodies_.erase(it);
}

void PhysicsWorld::bodyChanged(RigidBody& b) {
    auto it = bodies_.find(&b);
    if (it == bodies_.end()) return;
    it->second->rebuild = true;
    queue(*it->second);
}

void PhysicsWorld::addWheel(WheelCollider& w) {
    if (wheels_.count(&w)) return;
    bindScene(w.scene());
    auto rec = std::make_unique<WheelRec>();
    rec->comp = &w;
    w.rec_ = rec.get();
    w.world_ = this;
    wheelList_.push_back(rec.get());
    queue(*rec);
    wheels_[&w] = std::move(rec);
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    auto it = wheels_.find(&w);
    if (it == wheels_.end()) return;
    WheelRec* rec = it->second.get();
    if (rec->body) eraseValue(rec->body->wheels, rec);
    eraseValue(wheelList_, rec);
    eraseValue(dirtyWheels_, rec);
    w.rec_ = nullptr;
    w.world_ = nullptr;
    wheels_.erase(it);
}

void PhysicsWorld::wheelChanged(WheelCollider& w) {
    auto it = wheels_.find(&w);
    if (it != wheels_.end()) queue(*it->second);
}

void PhysicsWorld::addJoint(Joint& j) {
    if (joints_.count(&j)) return;
    bindScene(j.scene());
    auto rec = std::make_unique<JointRec>();
    rec->comp = &j;
    j.rec_ = rec.get();
    j.world_ = this;
    jointList_.push_back(rec.get());
    queue(*rec);
    joints_[&j] = std::move(rec);
}

void PhysicsWorld::removeJoint(Joint& j) {
    auto it = joints_.find(&j);
    if (it == joints_.end()) return;
    removeJointConstraint(*it->second);
    eraseValue(jointList_, it->second.get());
    eraseValue(dirtyJoints_, it->second.get());
    j.rec_ = nullptr;
    j.world_ = nullptr;
    joints_.erase(it);
}

void PhysicsWorld::jointChanged(Joint& j) {
    auto it = joints_.find(&j);
    if (it == joints_.end()) return;
    removeJointConstraint(*it->second);
    queue(*it->second);
}

void PhysicsWorld::markSubtree(GameObject& root) {
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (c->rec_ != nullptr) queue(*c->rec_);
    for (WheelCollider* w : root.getComponentsInChildren<WheelCollider>(true))
        if (w->rec_ != nullptr) queue(*w->rec_);
}

// ---------------------------------------------------------------- colliders

BodyRec* PhysicsWorld::findOwner(const Transform& t) const {
    for (const Transform* p = &t; p != nullptr; p = p->parent()) {
        auto it = bodyByObject_.find(&p->gameObject());
        if (it != bodyByObject_.end()) return it->second;
    }
    return nullptr;
}

void PhysicsWorld::buildShape(ColliderRec& c) {
    const Collider& comp = *c.comp;
    const Vec3 s = glm::abs(comp.transform().lossyScale());
    c.builtScale = s;
    c.shape.reset();
    c.use = nullptr;
    switch (comp.kind()) {
        case Collider::Kind::Box: {
            c.halfExtents = static_cast<const BoxCollider&>(comp).size() * s * 0.5f;
            auto box = std::make_unique<btBoxShape>(toBt(c.halfExtents));
            const float smallest = std::min({c.halfExtents.x, c.halfExtents.y, c.halfExtents.z});
            // The default rounding would swallow small boxes.
            box->setMargin(std::min(0.04f, smallest * 0.2f));
            box->setImplicitShapeDimensions(toBt(c.halfExtents) - btVector3(1, 1, 1) * box->getMargin());
            c.shape = std::move(box);
            break;
        }
        case Collider::Kind::Sphere: {
            c.radius = static_cast<const SphereCollider&>(comp).radius() * std::max({s.x, s.y, s.z});
            c.shape = std::make_unique<btSphereShape>(c.radius);
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(comp);
            c.axis = int(cap.direction());
            const float along = s[c.axis];
            const float across = std::max(s[(c.axis + 1) % 3], s[(c.axis + 2) % 3]);
            c.radius = cap.radius() * across;
            c.halfHeight = std::max(0.0f, cap.height() * along * 0.5f - c.radius);
            if (c.halfHeight <= 0) {
                c.shape = std::make_unique<btSphereShape>(c.radius);
            } else if (c.axis == 0) {
                c.shape = std::make_unique<btCapsuleShapeX>(c.radius, 2 * c.halfHeight);
            } else if (c.axis == 1) {
                c.shape = std::make_unique<btCapsuleShape>(c.radius, 2 * c.halfHeight);
            } else {
                c.shape = std::make_unique<btCapsuleShapeZ>(c.radius, 2 * c.halfHeight);
            }
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(comp).mesh();
            if (!mesh) break;
            btBvhTriangleMeshShape* base = mesh->shared().shape.get();
            if (glm::all(glm::epsilonEqual(s, Vec3(1), 1e-5f))) {
                c.use = base;
            } else {
                c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(base, toBt(s));
            }
            break;
        }
    }
    if (c.shape) c.use = c.shape.get();
    c.shapeDirty = false;
}

// Takes the collider out of its body or the world; its shape is kept.
void PhysicsWorld::detachCollider(ColliderRec& c) {
    if (c.body != nullptr) {
        BodyRec& b = *c.body;
        if (c.child >= 0) {
            eraseValue(b.members, &c);
            b.rebuild = true;
            queue(b);
        } else {
            eraseValue(b.riders, &c);
        }
    }
    if (c.object) {
        dynamics_->removeCollisionObject(c.object.get());
        c.object.reset();
    }
    c.body = nullptr;
    c.child = -1;
}

void PhysicsWorld::placeOwnObject(ColliderRec& c) {
    const bool trigger = c.comp->isTrigger();
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kColliderObject);
    }
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.use);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setFriction(c.comp->friction());
    o.setRestitution(c.comp->bounciness());
    o.setWorldTransform(c.body != nullptr ? c.body->body->getWorldTransform() * c.localToBody
                                          : frameOf(*c.comp));
    // Riders move every step and must meet sleeping statics; statics sleep.
    o.forceActivationState(c.body != nullptr ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    const int group = trigger ? kGroupTrigger : kGroupStatic;
    const int mask = trigger ? (kGroupDynamic | kGroupKinematic | kGroupTrigger) : kGroupDynamic;
    dynamics_->addCollisionObject(&o, group, mask);
}

void PhysicsWorld::bindCollider(ColliderRec& c) {
    Collider& comp = *c.comp;
    if (comp.kind() == Collider::Kind::Mesh && c.body == nullptr) {
        // Mesh colliders under a body stay static; say so once.
        if (findOwner(comp.transform()) != nullptr)
            Log::once("physics.meshUnderBody." + comp.gameObject().name(),
                      "MeshCollider on '" + comp.gameObject().name() +
                          "' is under a rigid body; it follows the object but is not part of the body");
    }
    const Vec3 scale = glm::abs(comp.transform().lossyScale());
    const bool reshape = c.shapeDirty || glm::any(glm::epsilonNotEqual(scale, c.builtScale, 1e-5f));
    BodyRec* owner = findOwner(comp.transform());
    if (owner != nullptr && !owner->inWorld && !owner->body) owner->rebuild = true;
    const bool wantMember = owner != nullptr && !comp.isTrigger() && comp.kind() != Collider::Kind::Mesh;
    const bool isMember = c.body != nullptr && c.child >= 0;
    const bool sameShape = !reshape && c.trigger == comp.isTrigger() && c.body == owner &&
                           isMember == wantMember && (c.object != nullptr || isMember);
    c.seenPose = comp.transform().poseVersion();
    if (sameShape) {
        const btTransform world = frameOf(comp);
        if (isMember) {
            const btTransform local = bodyFrameOf(*owner).inverse() * world;
            const btTransform& old = c.localToBody;
            const bool moved = (local.getOrigin() - old.getOrigin()).length2() > 1e-10f ||
                               std::abs(std::abs(local.getRotation().dot(old.getRotation())) - 1) > 1e-7f;
            if (moved) {
                owner->rebuild = true;
                queue(*owner);
            }
        } else if (owner != nullptr) {
            c.localToBody = bodyFrameOf(*owner).inverse() * world;
            c.object->setWorldTransform(owner->body ? owner->body->getWorldTransform() * c.localToBody : world);
            dynamics_->updateSingleAabb(c.object.get());
        } else {
            c.object->setWorldTransform(world);
            dynamics_->updateSingleAabb(c.object.get());
        }
        return;
    }
    detachCollider(c);
    if (reshape) buildShape(c);
    c.trigger = comp.isTrigger();
    if (c.use == nullptr) return;  // no usable shape (a mesh collider without a mesh)
    c.body = owner;
    if (wantMember) {
        c.child = int(owner->members.size());
        owner->members.push_back(&c);
        owner->rebuild = true;
        queue(*owner);
        return;
    }
    if (owner != nullptr) {
        owner->riders.push_back(&c);
        c.localToBody = bodyFrameOf(*owner).inverse() * frameOf(comp);
        if (!owner->body) {
            // The body is made later in this flush and places its riders then.
            queue(*owner);
        }
    }
    if (owner == nullptr || owner->body) placeOwnObject(c);
}

// ---------------------------------------------------------------- bodies

btTransform PhysicsWorld::bodyFrameOf(const BodyRec& b) const {
    const Transform& t = b.object->transform();
    return toBt(t.transformPoint(b.comLocal), t.rotation());
}

void PhysicsWorld::rebuildBody(BodyRec& b) {
    RigidBody& comp = *b.comp;
    Transform& t = b.object->transform();
    // Joints hold frames relative to the centre of mass: they are made again.
    for (JointRec* jr : jointList_)
        if (jr->a == &b || jr->b == &b || jr->comp->connectedBody() == &comp ||
            &jr->comp->gameObject() == b.object) {
            removeJointConstraint(*jr);
            queue(*jr);
        }
    btVector3 oldCom(0, 0, 0), v = toBt(comp.velocity_), w = toBt(comp.angularVelocity_);
    const bool existed = b.body != nullptr;
    if (existed) {
        oldCom = b.body->getCenterOfMassPosition();
        v = b.body->getLinearVelocity();
        w = b.body->getAngularVelocity();
    }
    if (b.inWorld) {
        dynamics_->removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    // Centre of mass: as set, or the centre of the members' volumes.
    if (comp.comSet_) {
        b.comLocal = comp.com_;
    } else {
        Vec3 sum(0);
        float vol = 0;
        for (ColliderRec* m : b.members) {
            const float mv = std::max(volumeOf(*m), 1e-9f);
            sum += mv * t.inverseTransformPoint(toGlm(frameOf(*m->comp).getOrigin()));
            vol += mv;
        }
        b.comLocal = vol > 0 ? sum / vol : Vec3(0);
    }
    const btTransform frame = bodyFrameOf(b);
    const btTransform toBody = frame.inverse();
    b.comOffset = frame.getBasis().transpose() * (frame.getOrigin() - toBt(t.position()));

    // Shape and inertia about the centre of mass, along the object's axes.
    b.compound = std::make_unique<btCompoundShape>(false, int(b.members.size()));
    float totalVolume = 0;
    for (ColliderRec* m : b.members) totalVolume += std::max(volumeOf(*m), 1e-9f);
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < b.members.size(); ++i) {
        ColliderRec& m = *b.members[i];
        m.child = int(i);
        m.localToBody = toBody * frameOf(*m.comp);
        b.compound->addChildShape(m.localToBody, m.use);
        const float mi = comp.mass_ * std::max(volumeOf(m), 1e-9f) / totalVolume;
        btVector3 li;
        m.use->calculateLocalInertia(mi, li);
        const btMatrix3x3& r = m.localToBody.getBasis();
        btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        btMatrix3x3 rot = r * diag * r.transpose();
        const btVector3 d = m.localToBody.getOrigin();
        const float d2 = d.length2();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                inertia[row][col] += rot[row][col] + mi * ((row == col ? d2 : 0) - d[row] * d[col]);
    }
    b.inertia = b.members.empty() ? Vec3(0.1f * comp.mass_)
                                  : Vec3(inertia[0][0], inertia[1][1], inertia[2][2]);
    btVector3 localInertia = toBt(glm::max(b.inertia, Vec3(1e-6f)));
    const uint32_t k = comp.constraints_;
    if (k & RigidbodyConstraints::FreezeRotationX) localInertia.setX(0);
    if (k & RigidbodyConstraints::FreezeRotationY) localInertia.setY(0);
    if (k & RigidbodyConstraints::FreezeRotationZ) localInertia.setZ(0);

    btCollisionShape* shape = b.members.empty() ? static_cast<btCollisionShape*>(&b.empty)
                                                : static_cast<btCollisionShape*>(b.compound.get());
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(comp.mass_, nullptr, shape, localInertia);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyObject);
    } else {
        b.body->setCollisionShape(shape);
    }
    btRigidBody& body = *b.body;
    body.setFlags(comp.useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body.setDamping(0, 0);
    body.setSleepingThresholds(kSleepLinear, kSleepAngular);
    body.setLinearFactor(btVector3(k & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                   k & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                   k & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
    if (!b.members.empty()) {
        body.setFriction(b.members[0]->comp->friction());
        body.setRestitution(b.members[0]->comp->bounciness());
    }
    int group, mask;
    if (comp.kinematic_) {
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        group = kGroupKinematic;
        mask = kGroupDynamic | kGroupTrigger;
        v = w = btVector3(0, 0, 0);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
        body.setMassProps(comp.mass_, localInertia);
        if (body.getActivationState() == DISABLE_DEACTIVATION || !existed)
            body.forceActivationState(ACTIVE_TAG);
        group = kGroupDynamic;
        mask = kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupTrigger;
        // Fast bodies sweep a sphere against the world so they do not pass through walls.
        if (!b.members.empty()) {
            btVector3 mn, mx;
            b.compound->getAabb(btTransform::getIdentity(), mn, mx);
            const float half = 0.5f * (mx - mn).minAxis() >= 0 ? 0.5f * (mx - mn)[(mx - mn).minAxis()] : 0;
            body.setCcdMotionThreshold(half);
            body.setCcdSweptSphereRadius(half * 0.8f);
        }
    }
    if (b.members.empty()) group = mask = 0;
    body.setWorldTransform(frame);
    body.setInterpolationWorldTransform(frame);
    if (existed && !comp.kinematic_) v += w.cross(frame.getOrigin() - oldCom);
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    body.setInterpolationLinearVelocity(v);
    body.setInterpolationAngularVelocity(w);
    body.updateInertiaTensor();
    dynamics_->addRigidBody(&body, group, mask);
    body.setGravity(comp.useGravity_ ? toBt(gravity_) : btVector3(0, 0, 0));
    b.inWorld = true;
    b.rebuild = false;

    b.parentSeen = t.parent();
    b.depth = depthOf(t);
    bodiesUnsorted_ = true;
    b.seenPose = t.poseVersion();
    b.prevPos = b.currPos = t.position();
    b.prevRot = b.currRot = t.rotation();
    for (ColliderRec* r : b.riders) {
        r->localToBody = toBody * frameOf(*r->comp);
        if (!r->object) {
            placeOwnObject(*r);
        } else {
            r->object->setWorldTransform(frame * r->localToBody);
            dynamics_->updateSingleAabb(r->object.get());
        }
    }
    for (WheelRec* wr : b.wheels) queue(*wr);
    if (!b.wheels.empty() && std::find(wheelBodies_.begin(), wheelBodies_.end(), &b) == wheelBodies_.end())
        wheelBodies_.push_back(&b);
}

void PhysicsWorld::updateRiders(BodyRec& b) {
    const btTransform& frame = b.body->getWorldTransform();
    for (ColliderRec* r : b.riders) {
        if (!r->object) continue;
        r->object->setWorldTransform(frame * r->localToBody);
        dynamics_->updateSingleAabb(r->object.get());
    }
}

void PhysicsWorld::sortBodies() {
    if (!bodiesUnsorted_) return;
    std::stable_sort(bodyList_.begin(), bodyList_.end(),
                     [](const BodyRec* a, const BodyRec* b) { return a->depth < b->depth; });
    bodiesUnsorted_ = false;
}

// ---------------------------------------------------------------- wheels and joints

void PhysicsWorld::bindWheel(WheelRec& w) {
    WheelCollider& comp = *w.comp;
    BodyRec* owner = findOwner(comp.transform());
    if (owner != w.body) {
        if (w.body != nullptr) eraseValue(w.body->wheels, &w);
        w.body = owner;
        w.grounded = false;
        if (owner != nullptr) {
            owner->wheels.push_back(&w);
            if (std::find(wheelBodies_.begin(), wheelBodies_.end(), owner) == wheelBodies_.end())
                wheelBodies_.push_back(owner);
        }
    }
    w.seenPose = comp.transform().poseVersion();
    if (owner == nullptr || !owner->body) return;
    const Transform& t = comp.transform();
    const btTransform world = toBt(t.transformPoint(comp.center()), t.rotation());
    w.localToBody = bodyFrameOf(*owner).inverse() * world;
}

void PhysicsWorld::removeJointConstraint(JointRec& j) {
    if (j.constraint) {
        dynamics_->removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    j.a = j.b = nullptr;
}

void PhysicsWorld::rebuildJoint(JointRec& j) {
    removeJointConstraint(j);
    Joint& comp = *j.comp;
    auto it = bodyByObject_.find(&comp.gameObject());
    if (it == bodyByObject_.end() || !it->second->body) return;
    BodyRec* a = it->second;
    BodyRec* b = nullptr;
    if (RigidBody* other = comp.connectedBody()) {
        if (other->rec_ == nullptr || !other->rec_->body || other->rec_ == a) return;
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
        swing = glm::normalize(swing - axisWorld * glm::dot(swing, axisWorld));
        const Vec3 third = glm::cross(axisWorld, swing);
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
        cone->setLimit(ct.swingLimit2() * math::kDeg2Rad, ct.swingLimit1() * math::kDeg2Rad,
                       ct.twistLimit() * math::kDeg2Rad);
        made = cone;
    }
    j.constraint.reset(made);
    j.a = a;
    j.b = b;
    dynamics_->addConstraint(made, !comp.enableCollision());
    a->body->activate(true);
    if (b != nullptr) b->body->activate(true);
}

// ---------------------------------------------------------------- sync

void PhysicsWorld::teleport(BodyRec& b) {
    Transform& t = b.object->transform();
    if (!math::isFinite(t.position()) || !math::isFinite(t.rotation())) {
        // A broken pose written by game code never reaches the simulation: the body
        // stays where it was and the transform is put back there.
        Log::once("physics-nan-pose:" + std::to_string(b.object->id().asInteger()),
                  "RigidBody on '" + b.object->name() + "': a non-finite position or rotation was "
                  "written to its transform; the body keeps its last pose");
        t.setPositionAndRotation(b.currPos, b.currRot);
        b.seenPose = t.poseVersion();
        return;
    }
    const btTransform frame = bodyFrameOf(b);
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    b.body->activate(true);
    b.prevPos = b.currPos = t.position();
    b.prevRot = b.currRot = t.rotation();
    b.interpolated = false;
    dynamics_->updateSingleAabb(b.body.get());
    updateRiders(b);
}

void PhysicsWorld::scanMoves() {
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld) continue;
        Transform& t = b->object->transform();
        if (t.parent() != b->parentSeen) {
            // A new place in the hierarchy: ownership and the pairs' filter change.
            b->parentSeen = t.parent();
            b->depth = depthOf(t);
            bodiesUnsorted_ = true;
            markSubtree(*b->object);
            dynamics_->getPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(), dispatcher_.get());
            for (ColliderRec* r : b->riders)
                if (r->object)
                    dynamics_->getPairCache()->cleanProxyFromPairs(r->object->getBroadphaseHandle(),
                                                                   dispatcher_.get());
        }
        if (!b->comp->kinematic_ && t.poseVersion() != b->seenPose) {
            teleport(*b);
            b->seenPose = t.poseVersion();
        }
    }
    for (ColliderRec* c : colliderList_)
        if (c->seenPose != c->comp->transform().poseVersion()) queue(*c);
    for (WheelRec* w : wheelList_)
        if (w->seenPose != w->comp->transform().poseVersion()) queue(*w);
    scannedEpoch_ = Transform::poseEpoch();
}

void PhysicsWorld::flushForQuery() { flush(Transform::poseEpoch() != scannedEpoch_); }

void PhysicsWorld::flush(bool moves) {
    if (scene_ == nullptr) return;
    if (moves) scanMoves();
    for (int pass = 0; pass < 4; ++pass) {
        if (dirtyColliders_.empty() && dirtyBodies_.empty() && dirtyWheels_.empty() && dirtyJoints_.empty())
            break;
        // Colliders first: they decide the bodies' shapes.
        for (size_t i = 0; i < dirtyColliders_.size(); ++i) {
            ColliderRec* c = dirtyColliders_[i];
            c->queued = false;
            bindCollider(*c);
        }
        dirtyColliders_.clear();
        for (size_t i = 0; i < dirtyBodies_.size(); ++i) {
            BodyRec* b = dirtyBodies_[i];
            b->queued = false;
            if (b->rebuild || !b->body) rebuildBody(*b);
        }
        dirtyBodies_.clear();
        for (size_t i = 0; i < dirtyWheels_.size(); ++i) {
            WheelRec* w = dirtyWheels_[i];
            w->queued = false;
            bindWheel(*w);
        }
        dirtyWheels_.clear();
        for (size_t i = 0; i < dirtyJoints_.size(); ++i) {
            JointRec* j = dirtyJoints_[i];
            j->queued = false;
            if (!j->constraint) rebuildJoint(*j);
        }
        dirtyJoints_.clear();
    }
    sortBodies();
}

// ---------------------------------------------------------------- step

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
    dynamics_->updateSingleAabb(b.body.get());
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
    dynamics_->updateSingleAabb(b.body.get());
    updateRiders(b);
}

void PhysicsWorld::step(float dt) {
    if (scene_ == nullptr || !(dt > 0)) return;
    lastDt_ = dt;
    flush(true);
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld) continue;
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
    for (BodyRec* b : wheelBodies_)
        if (b->inWorld && !b->wheels.empty()) WheelSolver::step(*this, *b, dt);
    for (BodyRec* b : bodyList_)
        if (b->inWorld && !b->comp->kinematic_ && !b->members.empty()) sweepAhead(*b, dt);
    dynamics_->stepSimulation(dt, 0, dt);
    for (BodyRec* b : bodyList_) {
        const uint32_t k = b->comp->constraints_ & RigidbodyConstraints::FreezeRotation;
        if (!b->inWorld || k == 0 || b->comp->kinematic_) continue;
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
        dynamics_->convexSweepTest(static_cast<const btConvexShape*>(m->use), from, to, sweep, 0);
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
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld) continue;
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
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld) continue;
        b->seenPose = b->object->transform().poseVersion();
        for (ColliderRec* m : b->members) m->seenPose = m->comp->transform().poseVersion();
        for (ColliderRec* r : b->riders) r->seenPose = r->comp->transform().poseVersion();
        for (WheelRec* w : b->wheels) w->seenPose = w->comp->transform().poseVersion();
    }
}

void PhysicsWorld::interpolate() {
    if (scene_ == nullptr) return;
    // A step's clock runs ahead of the frame's by up to one step: the pose due now lies
    // that far back between the last two steps.
    const double now = scene_->world().time().timeSinceLevelLoad();
    const float alpha = math::clamp01(1.0f - float((lastStepTime_ - now) / lastDt_));
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld || !b->comp->interpolate_ || b->comp->kinematic_ || !b->body->isActive()) continue;
        Transform& t = b->object->transform();
        if (t.poseVersion() != b->seenPose) continue;  // moved by game code: leave it
        t.setPositionAndRotation(glm::mix(b->prevPos, b->currPos, alpha),
                                 math::slerp(b->prevRot, b->currRot, alpha));
        b->interpolated = true;
    }
    for (BodyRec* b : bodyList_) {
        if (!b->interpolated) continue;
        b->seenPose = b->object->transform().poseVersion();
        for (ColliderRec* m : b->members) m->seenPose = m->comp->transform().poseVersion();
        for (ColliderRec* r : b->riders) r->seenPose = r->comp->transform().poseVersion();
        for (WheelRec* w : b->wheels) w->seenPose = w->comp->transform().poseVersion();
    }
}

// ---------------------------------------------------------------- events

PhysicsWorld::PairKey PhysicsWorld::keyOf(const ColliderRec& a, const ColliderRec& b) const {
    const uint64_t x = a.comp->id().asInteger(), y = b.comp->id().asInteger();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

void PhysicsWorld::sendTrigger(Collider& self, Collider& other, int hook) {
    auto call = [&](GameObject& o) {
        switch (Hook(hook)) {
            case Hook::TriggerEnter:
                scene_->send(o, Hook::TriggerEnter, [&](Component& c) { c.onTriggerEnter(other); });
                break;
            case Hook::TriggerStay:
                scene_->send(o, Hook::TriggerStay, [&](Component& c) { c.onTriggerStay(other); });
                break;
            default:
                scene_->send(o, Hook::TriggerExit, [&](Component& c) { c.onTriggerExit(other); });
                break;
        }
    };
    GameObject& own = self.gameObject();
    RigidBody* body = self.rec_ != nullptr && self.rec_->body != nullptr ? self.rec_->body->comp : nullptr;
    call(own);
    if (body != nullptr && &body->gameObject() != &own && scene_->resolveComponent(body->id()) == body)
        call(body->gameObject());
}

void PhysicsWorld::endPairsOf(ColliderRec& c) {
    if (scene_ == nullptr) return;
    const uint64_t id = c.comp->id().asInteger();
    std::vector<TriggerPair> ended;
    for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
        if (it->key.lo == id || it->key.hi == id) {
            ended.push_back(*it);
            it = triggerPairs_.erase(it);
        } else {
            ++it;
        }
    }
    collisionPairs_.erase(std::remove_if(collisionPairs_.begin(), collisionPairs_.end(),
                                         [&](const PairKey& k) { return k.lo == id || k.hi == id; }),
                          collisionPairs_.end());
    // Delivered now, while the collider can still be named.
    for (const TriggerPair& p : ended) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (a == nullptr || b == nullptr) continue;
        sendTrigger(*a, *b, int(Hook::TriggerExit));
        sendTrigger(*b, *a, int(Hook::TriggerExit));
    }
}

void PhysicsWorld::collectEvents() {
    contactScratch_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderRec* a = colliderOf(m->getBody0(), pt.m_index0);
            ColliderRec* b = colliderOf(m->getBody1(), pt.m_index1);
            if (a == nullptr || b == nullptr || a == b) continue;
            const bool trigger = a->trigger || b->trigger;
            if (trigger ? pt.getDistance() < 0 : pt.getDistance() <= kContactSlop) {
                // The side with the lower id goes first, whatever the manifold's order.
                const bool swap = a->comp->id().asInteger() > b->comp->id().asInteger();
                contactScratch_.push_back({keyOf(*a, *b), swap ? b : a, swap ? a : b, a, &pt, trigger});
            }
        }
    }
    std::stable_sort(contactScratch_.begin(), contactScratch_.end(),
                     [](const ContactObs& x, const ContactObs& y) { return x.key < y.key; });

    struct Event {
        int hook;
        Ref<Collider> self, other;
        Collision collision;
    };
    std::vector<Event> exits, enters, stays, begins, lasts;
    std::vector<TriggerPair> nowTriggers;
    std::vector<PairKey> nowCollisions;

    auto velocityAt = [](const ColliderRec* c, const btVector3& p) {
        if (c->body == nullptr) return btVector3(0, 0, 0);
        return c->body->v0 + c->body->w0.cross(p - c->body->com0);
    };
    auto makeCollision = [&](ColliderRec* self, ColliderRec* other, size_t from, size_t to) {
        Collision col;
        col.collider = other->comp;
        col.rigidbody = other->body != nullptr ? other->body->comp : nullptr;
        col.gameObject = &other->comp->gameObject();
        col.thisCollider = self->comp;
        btVector3 rel(0, 0, 0);
        for (size_t i = from; i < to; ++i) {
            const btManifoldPoint& pt = *contactScratch_[i].point;
            const bool aIsSelf = contactScratch_[i].body0 == self;
            const btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            const btVector3 n = aIsSelf ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            col.contacts.push_back({toGlm(p), toGlm(n), pt.getDistance()});
            rel += velocityAt(other, p) - velocityAt(self, p);
        }
        col.relativeVelocity = toGlm(rel / float(to - from));
        return col;
    };

    size_t oldIndex = 0;
    for (size_t i = 0; i < contactScratch_.size();) {
        size_t end = i;
        while (end < contactScratch_.size() && contactScratch_[end].key == contactScratch_[i].key) ++end;
        ContactObs& o = contactScratch_[i];
        if (o.trigger) {
            while (oldIndex < triggerPairs_.size() && triggerPairs_[oldIndex].key < o.key) {
                const TriggerPair& gone = triggerPairs_[oldIndex++];
                exits.push_back({int(Hook::TriggerExit), gone.a, gone.b, {}});
                exits.push_back({int(Hook::TriggerExit), gone.b, gone.a, {}});
            }
            const bool known = oldIndex < triggerPairs_.size() && triggerPairs_[oldIndex].key == o.key;
            if (known) ++oldIndex;
            if (!known) {
                enters.push_back({int(Hook::TriggerEnter), o.a->comp, o.b->comp, {}});
                enters.push_back({int(Hook::TriggerEnter), o.b->comp, o.a->comp, {}});
            }
            stays.push_back({int(Hook::TriggerStay), o.a->comp, o.b->comp, {}});
            stays.push_back({int(Hook::TriggerStay), o.b->comp, o.a->comp, {}});
            nowTriggers.push_back({o.key, o.a->comp, o.b->comp});
        } else {
            const bool known = std::binary_search(collisionPairs_.begin(), collisionPairs_.end(), o.key);
            const Hook hook = known ? Hook::CollisionStay : Hook::CollisionEnter;
            auto& list = known ? lasts : begins;
            ColliderRec* a = o.a;
            ColliderRec* b = o.b;
            GameObject& ao = a->comp->gameObject();
            GameObject& bo = b->comp->gameObject();
            const bool aWants = wants(ao, hook) || (a->body != nullptr && wants(*a->body->object, hook));
            const bool bWants = wants(bo, hook) || (b->body != nullptr && wants(*b->body->object, hook));
            if (aWants) list.push_back({int(hook), a->comp, b->comp, makeCollision(a, b, i, end)});
            if (bWants) list.push_back({int(hook), b->comp, a->comp, makeCollision(b, a, i, end)});
            nowCollisions.push_back(o.key);
        }
        i = end;
    }
    while (oldIndex < triggerPairs_.size()) {
        const TriggerPair& gone = triggerPairs_[oldIndex++];
        exits.push_back({int(Hook::TriggerExit), gone.a, gone.b, {}});
        exits.push_back({int(Hook::TriggerExit), gone.b, gone.a, {}});
    }
    triggerPairs_ = std::move(nowTriggers);
    collisionPairs_ = std::move(nowCollisions);

    auto live = [](Collider* c) { return c != nullptr && c->isActiveAndEnabled(); };
    for (const Event& e : exits) {
        Collider* self = e.self.get();
        Collider* other = e.other.get();
        if (self != nullptr && other != nullptr) sendTrigger(*self, *other, e.hook);
    }
    for (auto* list : {&enters, &stays}) {
        for (const Event& e : *list) {
            Collider* self = e.self.get();
            Collider* other = e.other.get();
            if (live(self) && live(other)) sendTrigger(*self, *other, e.hook);
        }
    }
    for (auto* list : {&begins, &lasts}) {
        for (const Event& e : *list) {
            Collider* self = e.self.get();
            Collider* other = e.other.get();
            if (!live(self) || !live(other)) continue;
            const Collision& col = e.collision;
            auto call = [&](GameObject& o) {
                if (Hook(e.hook) == Hook::CollisionEnter)
                    scene_->send(o, Hook::CollisionEnter, [&](Component& c) { c.onCollisionEnter(col); });
                else
                    scene_->send(o, Hook::CollisionStay, [&](Component& c) { c.onCollisionStay(col); });
            };
            call(self->gameObject());
            RigidBody* body = self->attachedRigidbody();
            if (body != nullptr && &body->gameObject() != &self->gameObject()) call(body->gameObject());
        }
    }
}

// ---------------------------------------------------------------- helpers

ColliderRec* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) const {
    if (o == nullptr) return nullptr;
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
        const auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        if (childIndex >= 0 && childIndex < int(b->members.size())) return b->members[childIndex];
        if (b->members.size() == 1) return b->members[0];
    }
    return nullptr;
}

BodyRec* PhysicsWorld::ownerOf(const btCollisionObject* o) const {
    if (o == nullptr) return nullptr;
    if (o->getUserIndex() == kBodyObject) return static_cast<BodyRec*>(o->getUserPointer());
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer())->body;
    return nullptr;
}

bool PhysicsWorld::related(const BodyRec* a, const BodyRec* b) const {
    if (a == nullptr || b == nullptr) return false;
    if (a == b) return true;
    for (const Transform* t = a->object->transform().parent(); t != nullptr; t = t->parent())
        if (&t->gameObject() == b->object) return true;
    for (const Transform* t = b->object->transform().parent(); t != nullptr; t = t->parent())
        if (&t->gameObject() == a->object) return true;
    return false;
}

btTransform PhysicsWorld::colliderWorld(const ColliderRec& c) const {
    if (c.body != nullptr && c.body->body && (c.child >= 0 || !c.object))
        return c.body->body->getWorldTransform() * c.localToBody;
    if (c.object) return c.object->getWorldTransform();
    return frameOf(*c.comp);
}

Bounds PhysicsWorld::bounds(const ColliderRec& c) const {
    if (c.use == nullptr) {
        const Vec3 p = c.comp->transform().position();
        return {p, p};
    }
    btVector3 mn, mx;
    c.use->getAabb(colliderWorld(c), mn, mx);
    return {toGlm(mn), toGlm(mx)};
}

}  // namespace engine::physics_detail
