// Contact events of PhysicsWorld: trigger enter, stay and exit and collision enter and stay,
// found in the step's contact manifolds and delivered in the order of the colliders' ids.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics_detail {

namespace {

// Contacts closer than this count as touching for collision events (m).
constexpr float kContactSlop = 0.01f;

// Tells whether at least one active component of the object has the hook. collectEvents asks this
// first, so that no Collision with its contact list is built for objects that would not read it.
bool wants(const GameObject& o, Hook hook) {
    for (const Component* c : o.components())
        if (c->isActiveAndEnabled() && hasHook(c->hookMask(), hook)) return true;
    return false;
}

}  // namespace

// The smaller id goes into the first slot, so ids (7, 3) and (3, 7) both give {3, 7} and a pair is
// recognised in the next step even if the library swaps its sides.
PhysicsWorld::PairKey PhysicsWorld::keyOf(const ColliderRec& a, const ColliderRec& b) const {
    const uint64_t x = a.comp->id().asInteger(), y = b.comp->id().asInteger();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

// Delivers one direction of a pair: self's object hears about other, and so does the object of
// self's body when that is a different one. Callers send both directions themselves, with the
// arguments exchanged.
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
    // The second send is skipped when the body sits on own, which would otherwise be told twice,
    // and when the scene no longer resolves the body's id to this component after own's handlers
    // have run.
    if (body != nullptr && &body->gameObject() != &own && scene_->resolveComponent(body->id()) == body)
        call(body->gameObject());
}

// Forgets each pair the collider takes part in and sends the exits of its trigger pairs. Collision
// pairs are dropped without an event; if the same two ids touch again later, they count as new and
// get an enter.
void PhysicsWorld::endPairsOf(ColliderRec& c) {
    if (scene_ == nullptr) return;
    const uint64_t id = c.comp->id().asInteger();
    // The pairs leave triggerPairs_ before the first handler runs, so a handler that changes that
    // list cannot upset this walk or get the same exit sent twice.
    std::vector<TriggerPair> ended;
    for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
        if (it->key.lo == id || it->key.hi == id) {
            ended.push_back(*it);
            it = triggerPairs_.erase(it);
        } else {
            ++it;
        }
    }
    // remove_if keeps the remaining keys in order, which the binary search in collectEvents
    // depends on.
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

// Gathers the touching points, sorts them so that each pair forms one run, and compares the runs
// with the pairs of the last step. Events are only queued meanwhile; they are sent at the end,
// when the contact points are no longer read.
void PhysicsWorld::collectEvents() {
    contactScratch_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // The lookup is made per point, not per manifold: one library object can stand for a
            // body with several member colliders, so a single manifold can yield several pairs.
            ColliderRec* a = colliderOf(m->getBody0(), pt.m_index0);
            ColliderRec* b = colliderOf(m->getBody1(), pt.m_index1);
            if (a == nullptr || b == nullptr || a == b) continue;
            const bool trigger = a->trigger || b->trigger;
            // Triggers need real overlap, solid colliders only closeness. At a distance of 0.005
            // two solids count as touching, while a pair with a trigger does not.
            if (trigger ? pt.getDistance() < 0 : pt.getDistance() <= kContactSlop) {
                // The side with the lower id goes first, whatever the manifold's order.
                const bool swap = a->comp->id().asInteger() > b->comp->id().asInteger();
                // The unswapped a is stored too, because the point's normal follows the manifold's
                // order and makeCollision needs to know which side it belongs to.
                contactScratch_.push_back({keyOf(*a, *b), swap ? b : a, swap ? a : b, a, &pt, trigger});
            }
        }
    }
    // Sorting by key makes the runs and lets them be merged with triggerPairs_; being stable, it
    // keeps the points of one pair in the order they were found.
    std::stable_sort(contactScratch_.begin(), contactScratch_.end(),
                     [](const ContactObs& x, const ContactObs& y) { return x.key < y.key; });

    // The colliders are held by Ref because a handler of an earlier event may remove one that a
    // later event names; each Ref is resolved again just before its send.
    struct Event {
        int hook;
        Ref<Collider> self, other;
        Collision collision;
    };
    std::vector<Event> exits, enters, stays, begins, lasts;
    std::vector<TriggerPair> nowTriggers;
    std::vector<PairKey> nowCollisions;

    // Velocity of the body at point p: the linear part plus spin across the arm from com0. With v0
    // zero, w0 (0, 0, 2) and p one unit along x from com0, this gives (0, 2, 0). A collider
    // without a body counts as at rest.
    auto velocityAt = [](const ColliderRec* c, const btVector3& p) {
        if (c->body == nullptr) return btVector3(0, 0, 0);
        return c->body->v0 + c->body->w0.cross(p - c->body->com0);
    };
    // Describes the run [from, to) of contactScratch_ as self sees it. The run must not be empty,
    // since the relative velocity is a mean over its points.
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
            // The library's normal points from B towards A, so it already points at self when self
            // is A and is turned round otherwise.
            const btVector3 n = aIsSelf ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            col.contacts.push_back({toGlm(p), toGlm(n), pt.getDistance()});
            rel += velocityAt(other, p) - velocityAt(self, p);
        }
        col.relativeVelocity = toGlm(rel / float(to - from));
        return col;
    };

    // Both lists are in key order, so this index only moves forward. With old keys 1, 3, 5 and new
    // keys 3, 6, reaching 3 ends pair 1 and keeps 3, and reaching 6 ends 5 and enters 6.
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
            // Not tied to known: a new pair gets its enter and its first stay in the same step.
            stays.push_back({int(Hook::TriggerStay), o.a->comp, o.b->comp, {}});
            stays.push_back({int(Hook::TriggerStay), o.b->comp, o.a->comp, {}});
            nowTriggers.push_back({o.key, o.a->comp, o.b->comp});
        } else {
            // The list was filled in key order by the step before, once per pair, so it can be
            // searched this way.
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
    // Old pairs above the last new key have ended as well; when no trigger touches anything, all
    // exits come from here.
    while (oldIndex < triggerPairs_.size()) {
        const TriggerPair& gone = triggerPairs_[oldIndex++];
        exits.push_back({int(Hook::TriggerExit), gone.a, gone.b, {}});
        exits.push_back({int(Hook::TriggerExit), gone.b, gone.a, {}});
    }
    // The new state is stored before any handler runs, so an endPairsOf reached from a handler
    // works on the pairs of this step.
    triggerPairs_ = std::move(nowTriggers);
    collisionPairs_ = std::move(nowCollisions);

    auto live = [](Collider* c) { return c != nullptr && c->isActiveAndEnabled(); };
    for (const Event& e : exits) {
        Collider* self = e.self.get();
        Collider* other = e.other.get();
        // Unlike the enters and stays, an exit needs only that both colliders still exist; one
        // that has been disabled since is still told.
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
            // Checked for each event, since an earlier handler in this same loop may have disabled
            // either collider.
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

}  // namespace engine::physics_detail
