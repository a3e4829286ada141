// The physics world: the Bullet objects it owns, the records that components register and
// change, and the flush that brings the records in line with the scene before a step or a
// query. Bodies and colliders, joints, the step and contact events live in their own files.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshPairGate.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine::physics_detail {

// Decides whether two broadphase proxies may form a pair: first by layer masks, then by who owns
// the two objects. It is installed on the pair cache and reads the records through the world's
// ownerOf, colliderOf and related.
class PhysicsWorld::Filter : public btOverlapFilterCallback {
public:
    explicit Filter(const PhysicsWorld& world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both directions must agree: if A's mask includes B's group but B's mask leaves out A's,
        // there is no pair.
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const BodyRec* b0 = world_.ownerOf(o0);
        const BodyRec* b1 = world_.ownerOf(o1);
        // With no body on either side, colliders of one GameObject are kept apart. The child index
        // -1 asks for the record of the whole object.
        if (b0 == nullptr && b1 == nullptr) {
            const ColliderRec* c0 = world_.colliderOf(o0, -1);
            const ColliderRec* c1 = world_.colliderOf(o1, -1);
            return c0 == nullptr || c1 == nullptr || &c0->comp->gameObject() != &c1->comp->gameObject();
        }
        // With a body on one side only, related() gets a null and returns false, so a body and a
        // bodiless floor do pair.
        return !world_.related(b0, b1);
    }

private:
    const PhysicsWorld& world_;
};

// The parts are built in the order they depend on each other. Bullet keeps plain pointers to the
// configuration, dispatcher, broadphase and solver, so these must outlive the dynamics world.
PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    CapsuleTriangleAlgorithm::install(*dispatcher_, capsuleTriangle_);
    MeshPairGate::install(*dispatcher_);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // A collider added to the world is paired with its neighbours in the next step, not at
    // once: loading a scene of thousands of static colliders then costs no overlap queries.
    broadphase_->m_deferedcollide = true;
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                          solver_.get(), config_.get());
    // The filter just stores the reference to this world, so it can be made before the constructor
    // is done. The pair cache holds a plain pointer to it, and filter_ keeps it alive.
    filter_ = std::make_unique<Filter>(*this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    dynamics_->setGravity(toBt(gravity_));
    // Overlaps (a body placed inside another) are pushed apart by position, not by speed,
    // so nothing is thrown, and most of the way in a step: at the library's default of a
    // fifth per step a figure 0.2 m inside the floor took a second to come out. Only the
    // last centimetre is left to speed, where the same rate makes no visible hop.
    dynamics_->getSolverInfo().m_erp2 = 0.8f;
    // Bullet counts overlap as a negative distance, hence the sign: pairs deeper than twice
    // kRestingOverlap are corrected by position, shallower ones through velocity. The slop on the
    // next line leaves an overlap of kRestingOverlap uncorrected, so that resting contacts last.
    dynamics_->getSolverInfo().m_splitImpulsePenetrationThreshold = -2 * kRestingOverlap;
    dynamics_->getSolverInfo().m_linearSlop = kRestingOverlap;
    // Static objects are kept asleep and their boxes updated only when they move.
    dynamics_->setForceUpdateAllAabbs(false);
}

// The objects must leave the Bullet world while it still exists, and components that live on must
// not keep pointers to freed records.
PhysicsWorld::~PhysicsWorld() { clear(); }

// Binding the scene already bound changes nothing; another scene drops every record first. The add
// functions call this with their component's scene, so a component from a different scene empties
// the world before it is registered.
void PhysicsWorld::bindScene(Scene& scene) {
    if (scene_ != &scene) clear();
    scene_ = &scene;
}

// Constraints go first because they refer to the bodies, then the Bullet objects leave the world,
// and only then are the records freed. Each component's rec_ and world_ are set to null along the
// way, so it no longer points here.
void PhysicsWorld::clear() {
    trees_.clear();
    for (JointRec* rec : jointList_) {
        removeJointConstraint(*rec);
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    for (WheelRec* rec : wheelList_) {
        unfollow(*rec->comp);
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    for (ColliderRec* rec : colliderList_) {
        // Colliders that are part of a body's shape have no object of their own, so there is
        // nothing to remove for them.
        if (rec->object) dynamics_->removeCollisionObject(rec->object.get());
        unfollow(*rec->comp);
        rec->comp->rec_ = nullptr;
        rec->comp->world_ = nullptr;
    }
    for (BodyRec* rec : bodyList_) {
        if (rec->inWorld) dynamics_->removeRigidBody(rec->body.get());
        // A body whose watch was already given up by watchBody passes false here, so that it is
        // not unwatched twice.
        unfollow(*rec->comp, rec->watching);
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
    worldBodies_.clear();
    wheelList_.clear();
    jointList_.clear();
    wheelBodies_.clear();
    dirtyColliders_.clear();
    dirtyBodies_.clear();
    dirtyWheels_.clear();
    dirtyJoints_.clear();
    triggerPairs_.clear();
    collisionPairs_.clear();
    followers_.clear();
    scene_ = nullptr;
}

void PhysicsWorld::setGravity(const Vec3& g) {
    gravity_ = g;
    dynamics_->setGravity(toBt(g));
    // The library only updates awake bodies; sleeping ones must learn it too.
    for (BodyRec* b : bodyList_) {
        if (!b->inWorld || !b->comp->useGravity()) continue;
        b->body->setGravity(toBt(g));
        // A sleeping body would otherwise stay where it is under the new gravity until something
        // else woke it.
        b->body->activate(true);
    }
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::follow(const Follower& f) {
    Transform& t = f.comp->transform();
    t.watch(journal_);
    // In the order of the object's components: a moved transform's records catch up in the
    // same order whenever they were registered.
    const std::vector<Component*>& all = f.comp->gameObject().components();
    auto place = [&](const Component* c) { return std::find(all.begin(), all.end(), c) - all.begin(); };
    // The list sits behind a unique_ptr so that its address, stored as the watch note, stays valid
    // when the map grows and moves its entries.
    std::unique_ptr<std::vector<Follower>>& own = followers_[&t];
    if (!own) own = std::make_unique<std::vector<Follower>>();
    std::vector<Follower>& list = *own;
    t.setWatchNote(journal_, &list);
    const auto at = place(f.comp);
    // The new entry goes before the first one whose component comes later on the object. With a
    // body at place 1 and a box at 3, a collider registered last but at place 2 lands between
    // them.
    list.insert(std::find_if(list.begin(), list.end(), [&](const Follower& g) { return place(g.comp) > at; }), f);
}

// `watched` says whether this record still holds its watch; false drops just the list entry, since
// a watch already given up must not be released again.
void PhysicsWorld::unfollow(const Component& comp, bool watched) {
    Transform& t = comp.transform();
    if (watched) t.unwatch(journal_);
    auto it = followers_.find(&t);
    if (it == followers_.end()) return;
    std::vector<Follower>& list = *it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Follower& f) { return f.comp == &comp; }),
               list.end());
    if (list.empty()) followers_.erase(it);  // the transform is unwatched with its last record
}

// Turns a body's watch on or off while its entry in followers_ stays. That entry must exist when
// the watch comes back, as `at` throws without it.
void PhysicsWorld::watchBody(BodyRec& b, bool on) {
    if (b.watching == on) return;
    b.watching = on;
    Transform& t = b.object->transform();
    if (!on) {
        t.unwatch(journal_);
        return;
    }
    t.watch(journal_);
    t.setWatchNote(journal_, followers_.at(&t).get());
}

// The queued flag keeps a record from standing twice in its dirty list. flush() clears the flag
// just before handling the record, so work done there can queue it again. The lists hold plain
// pointers, so the remove functions must take a record out before freeing it.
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

// Registers the collider without making any Bullet object; bindCollider does its part at the next
// flush. A second call for the same collider does nothing.
void PhysicsWorld::addCollider(Collider& c) {
    if (colliders_.count(&c)) return;
    // Must come before the record is made, since a change of scene clears all the maps and lists.
    bindScene(c.scene());
    auto rec = std::make_unique<ColliderRec>();
    rec->comp = &c;
    c.rec_ = rec.get();
    c.world_ = this;
    colliderList_.push_back(rec.get());
    // One of the three record pointers is set and the others are null; scanMoves tells the kind of
    // follower by that.
    follow({&c, nullptr, rec.get(), nullptr});
    queue(*rec);
    // Moving the unique_ptr into the map leaves the record where it is, so the plain pointers
    // handed out above stay valid.
    colliders_[&c] = std::move(rec);
}

void PhysicsWorld::removeCollider(Collider& c) {
    auto it = colliders_.find(&c);
    if (it == colliders_.end()) return;
    ColliderRec* rec = it->second.get();
    // The contact pairs and the Bullet object refer to the record, so both are dealt with while it
    // is still alive; the erase at the end frees it.
    endPairsOf(*rec);
    detachCollider(*rec);
    eraseValue(colliderList_, rec);
    eraseValue(dirtyColliders_, rec);
    unfollow(c);
    c.rec_ = nullptr;
    c.world_ = nullptr;
    colliders_.erase(it);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    auto it = colliders_.find(&c);
    if (it == colliders_.end()) return;
    // Marks the shape itself as out of date. A move or a new owner queues the collider without
    // this flag.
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
    // Several bodies may sit on one object, and each gets an entry of its own here.
    bodyByObject_.emplace(rec->object, rec.get());
    bodyList_.push_back(rec.get());
    follow({&b, rec.get(), nullptr, nullptr});
    bodiesUnsorted_ = true;
    queue(*rec);
    bodies_[&b] = std::move(rec);
    // Colliders and wheels at or below this object may now belong to the new body, so they are
    // queued to look for their owner again.
    markSubtree(b.gameObject());
    // Joints naming this body as their connected one can now be made.
    for (JointRec* jr : jointList_) queue(*jr);
}

// Takes a body apart in the order its users need: joints, then colliders and wheels, then the
// Bullet body, and last the record. What was attached is queued, so the next flush finds it a new
// owner or leaves it on its own.
void PhysicsWorld::removeBody(RigidBody& b) {
    auto it = bodies_.find(&b);
    if (it == bodies_.end()) return;
    BodyRec* rec = it->second.get();
    // Keep the velocity for when the body comes back.
    if (rec->body) {
        b.velocity_ = toGlm(rec->body->getLinearVelocity());
        b.angularVelocity_ = toGlm(rec->body->getAngularVelocity());
    }
    // A constraint refers to both of its bodies, so it must go before either does. The joint
    // itself stays registered and is queued for another try.
    for (JointRec* jr : jointList_) {
        if (jr->a == rec || jr->b == rec) {
            removeJointConstraint(*jr);
            queue(*jr);
        }
    }
    // Members live inside this body's shape. Without a body and with child -1, colliderWorld no
    // longer looks for them there.
    for (ColliderRec* m : rec->members) m->body = nullptr, m->child = -1, queue(*m);
    // Riders have a collision object of their own, which stays; they lose just their owner.
    for (ColliderRec* r : rec->riders) {
        r->body = nullptr;
        if (r->object) trees_.file(*r->object, treeOf(*r));  // on its own now
        queue(*r);
    }
    for (WheelRec* w : rec->wheels) w->body = nullptr, w->grounded = false, queue(*w);
    if (rec->inWorld) {
        trees_.remove(*rec->body);
        dynamics_->removeRigidBody(rec->body.get());
    }
    auto range = bodyByObject_.equal_range(rec->object);
    // Removes this record's entry and not those of other bodies on the object. The break is needed
    // because erase makes `i` invalid.
    for (auto i = range.first; i != range.second; ++i)
        if (i->second == rec) {
            bodyByObject_.erase(i);
            break;
        }
    // Another enabled body on the same object takes over.
    for (BodyRec* other : bodyList_)
        if (other != rec && other->object == rec->object) bodyByObject_.emplace(other->object, other);
    eraseValue(bodyList_, rec);
    worldBodiesStale_ = true;
    eraseValue(wheelBodies_, rec);
    eraseValue(dirtyBodies_, rec);
    markSubtree(*rec->object);
    unfollow(b, rec->watching);
    b.rec_ = nullptr;
    b.world_ = nullptr;
    bodies_.erase(it);
}

void PhysicsWorld::bodyChanged(RigidBody& b) {
    auto it = bodies_.find(&b);
    if (it == bodies_.end()) return;
    // The flag makes flush() build the body again although it already has one.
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
    follow({&w, nullptr, nullptr, rec.get()});
    queue(*rec);
    wheels_[&w] = std::move(rec);
}

void PhysicsWorld::removeWheel(WheelCollider& w) {
    auto it = wheels_.find(&w);
    if (it == wheels_.end()) return;
    WheelRec* rec = it->second.get();
    // The body lists its wheels by plain pointer, so the wheel must leave that list before its
    // record is freed.
    if (rec->body) eraseValue(rec->body->wheels, rec);
    eraseValue(wheelList_, rec);
    eraseValue(dirtyWheels_, rec);
    unfollow(w);
    w.rec_ = nullptr;
    w.world_ = nullptr;
    wheels_.erase(it);
}

void PhysicsWorld::wheelChanged(WheelCollider& w) {
    auto it = wheels_.find(&w);
    if (it != wheels_.end()) queue(*it->second);
}

// Queues the registered colliders and wheels at or below `root`, to have their owner worked out
// again. Components with a null rec_ are not registered and are passed over.
void PhysicsWorld::markSubtree(GameObject& root) {
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (c->rec_ != nullptr) queue(*c->rec_);
    for (WheelCollider* w : root.getComponentsInChildren<WheelCollider>(true))
        if (w->rec_ != nullptr) queue(*w->rec_);
}

// ---------------------------------------------------------------- sync

void PhysicsWorld::scanBody(BodyRec& b) {
    if (!b.inWorld) return;
    Transform& t = b.object->transform();
    if (t.parent() != b.parentSeen) {
        // A new place in the hierarchy: ownership and the pairs' filter change.
        b.parentSeen = t.parent();
        // The depth follows from the new parent, so the order of the bodies is marked stale;
        // flush() ends with sortBodies.
        b.depth = depthOf(t);
        bodiesUnsorted_ = true;
        markSubtree(*b.object);
        dynamics_->getPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), dispatcher_.get());
        for (ColliderRec* r : b.riders)
            if (r->object)
                dynamics_->getPairCache()->cleanProxyFromPairs(r->object->getBroadphaseHandle(), dispatcher_.get());
    }
    // Kinematic bodies are not teleported, and their seenPose is left as it was, so the move is
    // still there to be noticed. For the others, storing the version afterwards keeps one pose
    // from being applied twice.
    if (!b.comp->kinematic_ && t.poseVersion() != b.seenPose) {
        teleport(b);
        b.seenPose = t.poseVersion();
    }
}

// Only what moved is visited: the journal lists the followed transforms whose pose
// changed since the last scan, each once.
void PhysicsWorld::scanMoves() {
    journal_.take([this](Transform& t) {
        // The note is the list that follow() attached to the transform.
        const auto* list = static_cast<const std::vector<Follower>*>(t.watchNote(journal_));
        if (list == nullptr) return;
        for (const Follower& f : *list) {
            if (f.body != nullptr) {
                // Bodies are handled at once, while colliders and wheels are only queued. Their
                // version check skips poses already taken in: a collider that saw version 7 is
                // queued at 8, not at 7.
                scanBody(*f.body);
            } else if (f.collider != nullptr) {
                if (f.collider->seenPose != t.poseVersion()) queue(*f.collider);
            } else if (f.wheel->seenPose != t.poseVersion()) {
                queue(*f.wheel);
            }
        }
    });
    // Remembered so that flushForQuery can tell whether any pose has changed since; two queries in
    // a row with no move between them scan once.
    scannedEpoch_ = Transform::poseEpoch();
}

void PhysicsWorld::flushForQuery() { flush(Transform::poseEpoch() != scannedEpoch_); }

// Brings the Bullet objects in line with the records. Moves are scanned first because they add to
// the dirty lists. Without a scene there is nothing to do.
void PhysicsWorld::flush(bool moves) {
    if (scene_ == nullptr) return;
    if (moves) scanMoves();
    // A later stage may queue records for an earlier one, which the next pass picks up. The limit
    // of four passes makes the loop end; what is still queued then waits for the next flush.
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
            // A body just added has no Bullet body yet and is built even without the rebuild flag.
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
            // Joints that already have a constraint are left alone, which is why addBody can
            // simply queue them all.
            if (!j->constraint) rebuildJoint(*j);
        }
        dirtyJoints_.clear();
    }
    sortBodies();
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

// The body an object belongs to, or null for a collider that has none and for objects marked as
// neither kind.
BodyRec* PhysicsWorld::ownerOf(const btCollisionObject* o) const {
    if (o == nullptr) return nullptr;
    if (o->getUserIndex() == kBodyObject) return static_cast<BodyRec*>(o->getUserPointer());
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer())->body;
    return nullptr;
}

// True for the same body, or when one body's object is an ancestor of the other's, however many
// levels up. Two bodies side by side under a plain parent are not related, and a null on either
// side gives false.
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
    // A member is placed through its body: with the body at (10, 0, 0), unrotated, and an offset
    // of (0, 1, 0), it is at (10, 1, 0). A collider with its own object uses that object's
    // transform, and one with neither falls back to its component's frame.
    if (c.body != nullptr && c.body->body && (c.child >= 0 || !c.object))
        return c.body->body->getWorldTransform() * c.localToBody;
    if (c.object) return c.object->getWorldTransform();
    return frameOf(*c.comp);
}

Bounds PhysicsWorld::bounds(const ColliderRec& c) const {
    // Without a shape the result is a box of no size at the transform's position, so callers still
    // get a real place.
    if (c.use == nullptr) {
        const Vec3 p = c.comp->transform().position();
        return {p, p};
    }
    btVector3 mn, mx;
    // The box is aligned to the world's axes, so for a rotated shape it can be larger than the
    // shape.
    c.use->getAabb(colliderWorld(c), mn, mx);
    return {toGlm(mn), toGlm(mx)};
}

}  // namespace engine::physics_detail
