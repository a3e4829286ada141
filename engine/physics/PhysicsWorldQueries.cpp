// The queries of PhysicsWorld: ray and sphere casts, sphere overlap, containment tests.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/ClosestOnTriangle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshTree.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics_detail {

namespace {

// Tests triangles against a sphere given in the mesh's own space. The library's walk cannot be
// stopped from processTriangle, so once hit is set the remaining triangles are passed over without
// work.
class SphereTriangleTest : public btTriangleCallback {
public:
    SphereTriangleTest(const btVector3& center, float radius) : center_(center), radius2_(radius * radius) {}
    void processTriangle(btVector3* t, int, int) override {
        if (!hit) hit = touches(t);
    }
    // Compares squared distances, which saves the root; a triangle exactly one radius away counts
    // as touched.
    bool touches(const btVector3* t) const {
        return (closestOnTriangle(center_, t[0], t[1], t[2]) - center_).length2() <= radius2_;
    }
    bool hit = false;

private:
    btVector3 center_;
    float radius2_;
};

// A layer outside 0 to 31 matches no mask, which also keeps the shift within the width of the
// type. Layer 3 passes a mask that contains 8.
bool layerIn(const ColliderRec& c, uint32_t mask) {
    const int layer = c.comp->gameObject().layer();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

// Broadphase-level filter shared by the casts: objects that collide with nothing and,
// unless asked for, triggers are skipped before any shape test.
bool castable(const btBroadphaseProxy* proxy, bool triggers) {
    if (proxy->m_collisionFilterGroup == 0) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return triggers || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0;
}

// Keeps the nearest collider along a ray. Results arrive by two ways: needsCollision settles
// bodies and simple shapes itself through test and then returns false, while meshes return true
// and report through addSingleResult. Both compare with m_closestHitFraction, so a hit from one
// shortens the search of the other.
struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(const PhysicsWorld& w, uint32_t mask, bool triggers, const btVector3& from, const btVector3& to)
        : world(w), mask(mask), triggers(triggers), from(from), dir(to - from) {}

    // Boxes, spheres and capsules (and so every body) are tested here exactly; only meshes
    // go on to the library's tree search.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!castable(proxy, triggers)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kBodyObject) {
            // The members are tested one by one, each with its own layer and trigger flag, so a
            // body can be hit through one collider and ignored through another.
            for (ColliderRec* m : static_cast<const BodyRec*>(o->getUserPointer())->members) test(*m, o);
            return false;
        }
        ColliderRec* rec = world.colliderOf(o, -1);
        if (rec == nullptr || rec->comp->kind() == Collider::Kind::Mesh) return rec != nullptr && layerIn(*rec, mask);
        test(*rec, o);
        return false;
    }

    void test(ColliderRec& rec, const btCollisionObject* o) const {
        if (!layerIn(rec, mask) || (!triggers && rec.trigger)) return;
        float t;
        btVector3 n;
        // A hit must be strictly nearer than the best so far; at equal fractions the first one
        // found stays.
        if (!world.rayHitsShape(rec, from, from + dir, t, n) || t >= m_closestHitFraction) return;
        // The library declares needsCollision const, yet the hit has to be recorded during it, so
        // the const is cast away. The callback object itself must therefore not be declared const.
        auto* self = const_cast<RayCallback*>(this);
        self->m_closestHitFraction = t;
        self->m_collisionObject = o;
        self->hit = &rec;
        self->normal = n;
        // Clears the index that a farther mesh hit may have left behind.
        self->triangle = -1;
    }

    // The returned value is the fraction up to which the library goes on searching. A refused hit
    // returns the old value, so the rest of the ray stays open for colliders behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = world.colliderOf(r.m_collisionObject, index);
        if (rec == nullptr || !layerIn(*rec, mask) || (!triggers && rec->trigger)) return m_closestHitFraction;
        // A ray that starts inside a solid shape does not hit that shape, the same rule
        // rayHitsShape follows. Meshes are left out because they have no inside here.
        if (rec->comp->kind() != Collider::Kind::Mesh && world.touchesSphere(*rec, from, 0))
            return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = rec;
        // A normal given in the object's space is only rotated; its position plays no part.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Meshes are hit from either side; the normal faces the ray.
        if (normal.dot(dir) > 0) normal = -normal;
        triangle = rec->comp->kind() == Collider::Kind::Mesh ? index : -1;
        return m_closestHitFraction;
    }

    const PhysicsWorld& world;
    uint32_t mask;
    bool triggers;
    btVector3 from, dir;
    ColliderRec* hit = nullptr;
    btVector3 normal{0, 0, 0};
    int triangle = -1;
};

// Keeps the nearest collider met by a moving sphere. Unlike in RayCallback, needsCollision only
// filters here, and every hit comes through addSingleResult, which also stores the contact point.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsWorld& w, uint32_t mask, bool triggers, const btVector3& from, float radius)
        : world(w), mask(mask), triggers(triggers), from(from), radius(radius) {}

    // A collider that the sphere touches where it starts is never hit (see addSingleResult),
    // nor one the mask or the triggers rule out: their shapes are not swept at all. The
    // ground a sphere rests on is the common case, and sweeping a mesh is costly.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!castable(proxy, triggers)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kBodyObject) {
            const auto& members = static_cast<const BodyRec*>(o->getUserPointer())->members;
            // One hittable member is enough for the whole body to be swept, which is why
            // addSingleResult has to ask hittable again for the member that was actually met.
            return std::any_of(members.begin(), members.end(), [&](const ColliderRec* m) { return hittable(*m); });
        }
        const ColliderRec* rec = world.colliderOf(o, -1);
        return rec != nullptr && hittable(*rec);
    }

    // The start test uses the sphere's full radius at from, so a collider already touched there is
    // left out for the whole sweep, even if the sphere moves deeper into it.
    bool hittable(const ColliderRec& rec) const {
        return layerIn(rec, mask) && (triggers || !rec.trigger) && !world.touchesSphere(rec, from, radius);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = world.colliderOf(r.m_hitCollisionObject, index);
        if (rec == nullptr || !hittable(*rec)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = rec;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        triangle = rec->comp->kind() == Collider::Kind::Mesh ? index : -1;
        return m_closestHitFraction;
    }

    const PhysicsWorld& world;
    uint32_t mask;
    bool triggers;
    btVector3 from;
    float radius;
    ColliderRec* hit = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    int triangle = -1;
};

// One object met by a ray's walk: tested as the library's world ray test tests it.
struct RayVisit : btBroadphaseRayCallback {
    // In the constructor's body, from and to are the vector parameters, which hide the transforms
    // of the same name. The transforms have no rotation, as a ray has no orientation.
    RayVisit(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
        : from(btMatrix3x3::getIdentity(), from), to(btMatrix3x3::getIdentity(), to), result(result) {
        QueryTrees::aimAlong(*this, from, to);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0) return false;  // nothing can be closer
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // A false answer can also mean that the callback has just tested the object itself; either
        // way the walk goes on to the next object.
        if (!result.needsCollision(o->getBroadphaseHandle())) return true;
        // A mesh with a tree of ours gets the same test through it, quicker.
        const MeshTree* tree = MeshTree::find(*o->getCollisionShape());
        // The library's own test runs when the shape has no tree or the tree's raycast returns
        // false, so an object is not passed over for lack of a tree.
        if (tree == nullptr || !tree->raycast(*o, from.getOrigin(), to.getOrigin(), result))
            btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), result);
        return true;
    }
    btTransform from, to;
    btCollisionWorld::RayResultCallback& result;
};

// One object met by a sweep's walk: tested as the library's world sweep test tests it.
struct SweepVisit : btBroadphaseRayCallback {
    // shape and result are kept by reference, so both must outlive the walk; the callers hold them
    // on their stack for that time.
    SweepVisit(const btConvexShape& shape, const btTransform& from, const btTransform& to,
               btCollisionWorld::ConvexResultCallback& result)
        : shape(shape), from(from), to(to), result(result) {
        QueryTrees::aimAlong(*this, from.getOrigin(), to.getOrigin());
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(o->getBroadphaseHandle())) return true;
        // A mesh with a tree of ours gets the same test through it, quicker.
        const MeshTree* tree = MeshTree::find(*o->getCollisionShape());
        // The final 0 is the penetration the sweep allows, the same for both ways.
        if (tree == nullptr || !tree->sweep(shape, from, to, *o, result, 0))
            btCollisionWorld::objectQuerySingle(&shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(),
                                                result, 0);
        return true;
    }
    const btConvexShape& shape;
    btTransform from, to;
    btCollisionWorld::ConvexResultCallback& result;
};

// Collects objects whose boxes meet the query box. That makes them candidates only; overlapSphere
// does the exact test after the walk.
struct AabbCollect : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*> objects;
};

// Fills the result from the collider's record. The normal need not have unit length, but distance
// must already be in world units, not a fraction.
RaycastHit makeHit(const ColliderRec& rec, const btVector3& point, const btVector3& normal, float distance,
                   int triangle) {
    RaycastHit h;
    h.point = toGlm(point);
    h.normal = glm::normalize(toGlm(normal));
    h.distance = distance;
    h.collider = rec.comp;
    h.rigidbody = rec.body != nullptr ? rec.body->comp : nullptr;
    h.gameObject = &rec.comp->gameObject();
    h.isTrigger = rec.trigger;
    h.triangleIndex = triangle;
    // Normalising a zero vector gives values that are not finite; up is used in their place, so
    // callers do not receive them.
    if (!math::isFinite(h.normal)) h.normal = Vec3(0, 1, 0);
    return h;
}

// First entry of the ray o + t d (t in 0..1) into a sphere at c; false from inside.
bool raySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t) {
    // Solves a t² + 2 b t + cc = 0 for its smaller root. With o (-3, 0, 0), d (4, 0, 0), c at the
    // origin and r 1: cc is 8, a 16, b -12 and disc 16, so t is (12 - 4) / 16 = 0.5, the point x =
    // -1.
    const btVector3 m = o - c;
    const float cc = m.dot(m) - r * r;
    if (cc <= 0) return false;
    const float a = d.dot(d), b = m.dot(d);
    // The ray leads away from the centre or has no length. Returning here also keeps a from being
    // zero in the division below.
    if (b >= 0) return false;
    const float disc = b * b - a * cc;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0 && t <= 1;
}

}  // namespace

// Tests the ray in the collider's own space, where the shape is centred and lies along the axes. d
// keeps its full length, so t is already the fraction of the way from from to to. fraction and
// normal are written only when the result is true.
bool PhysicsWorld::rayHitsShape(const ColliderRec& c, const btVector3& from, const btVector3& to, float& fraction,
                                btVector3& normal) const {
    if (c.use == nullptr) return false;
    const btTransform world = colliderWorld(c);
    const btVector3 o = world.invXform(from);
    // For a rotation the transpose is the inverse, and a direction needs no translation.
    const btVector3 d = world.getBasis().transpose() * (to - from);
    btVector3 n(0, 0, 0);
    float t = 0;
    switch (c.comp->kind()) {
        case Collider::Kind::Box: {
            const btVector3 h = toBt(c.halfExtents);
            // near is the latest entry into a pair of opposite faces and far the earliest exit;
            // the ray meets the box only while near does not pass far.
            float near = -1e30f, far = 1e30f;
            int axis = -1;
            for (int i = 0; i < 3; ++i) {
                // Parallel to this pair of faces, the ray cannot cross them: it lies between them
                // all the way or misses the box. This also avoids dividing by almost zero.
                if (std::abs(d[i]) < 1e-12f) {
                    if (o[i] < -h[i] || o[i] > h[i]) return false;
                    continue;
                }
                // With h 1, o -3 and d 4 on this axis, t1 is 0.5 and t2 is 1. A negative d gives
                // them in reverse, hence the swap.
                float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
                if (t1 > t2) std::swap(t1, t2);
                if (t1 > near) near = t1, axis = i;
                far = std::min(far, t2);
                if (near > far) return false;
            }
            if (axis < 0 || near < 0 || near > 1) return false;  // from inside, or out of reach
            t = near;
            // The face entered last decides the normal, which points against the ray: moving
            // towards +x, the box is met on its -x face.
            n[axis] = d[axis] > 0 ? -1 : 1;
            break;
        }
        case Collider::Kind::Sphere:
            if (!raySphere(o, d, btVector3(0, 0, 0), c.radius, t)) return false;
            n = (o + d * t).normalized();
            break;
        case Collider::Kind::Capsule: {
            btVector3 e(0, 0, 0);
            e[c.axis] = 1;
            btVector3 q(0, 0, 0);
            // The point of the capsule's inner segment nearest to the start; being within one
            // radius of it means being inside.
            q[c.axis] = std::clamp(o[c.axis], -c.halfHeight, c.halfHeight);
            if ((o - q).length2() <= c.radius * c.radius) return false;  // from inside
            // Larger than any valid fraction, so a value still above 1 at the end means that
            // nothing was hit.
            float best = 2;
            // The side: the ray in the plane across the axis against a circle.
            const btVector3 op = o - e * o[c.axis], dp = d - e * d[c.axis];
            const float a = dp.dot(dp), b = op.dot(dp), cc = op.dot(op) - c.radius * c.radius;
            // With a close to zero the ray runs along the capsule's axis and can only meet the
            // ends, and dividing by a would be meaningless.
            if (a > 1e-12f && b < 0 && b * b - a * cc >= 0) {
                const float ts = (-b - std::sqrt(b * b - a * cc)) / a;
                const float along = o[c.axis] + d[c.axis] * ts;
                // The circle stands for an endless cylinder, so an entry beyond the straight part
                // is dropped and left to the end spheres.
                if (ts >= 0 && ts <= 1 && std::abs(along) <= c.halfHeight) {
                    best = ts;
                    n = (op + dp * ts).normalized();
                }
            }
            // The ends are tested as whole spheres. Their inner halves lie within the cylinder, so
            // the nearest entry is still on the capsule's surface.
            for (float end : {-c.halfHeight, c.halfHeight}) {
                float te;
                if (raySphere(o, d, e * end, c.radius, te) && te < best) {
                    best = te;
                    n = (o + d * te - e * end).normalized();
                }
            }
            if (best > 1) return false;
            t = best;
            break;
        }
        case Collider::Kind::Mesh: return false;
    }
    fraction = t;
    normal = world.getBasis() * n;
    return true;
}

// Moves the sphere's centre into the collider's space and measures from there to the shape. Just
// touching counts, and a radius of 0 asks whether a point lies in a solid shape, as RayCallback
// does.
bool PhysicsWorld::touchesSphere(const ColliderRec& c, const btVector3& p, float radius) const {
    if (c.use == nullptr) return false;
    const btTransform world = colliderWorld(c);
    const btVector3 local = world.invXform(p);
    switch (c.comp->kind()) {
        case Collider::Kind::Box: {
            const btVector3 he = toBt(c.halfExtents);
            // Clamping gives the box's nearest point, and a centre inside stays as it is, at
            // distance 0. With half extents of 1, a centre at (3, 0, 0) and radius 2, q is (1, 0,
            // 0) and 4 <= 4 touches.
            btVector3 q(std::clamp(local.x(), -he.x(), he.x()), std::clamp(local.y(), -he.y(), he.y()),
                        std::clamp(local.z(), -he.z(), he.z()));
            return (local - q).length2() <= radius * radius;
        }
        case Collider::Kind::Sphere: {
            const float r = c.radius + radius;
            return local.length2() <= r * r;
        }
        case Collider::Kind::Capsule: {
            btVector3 q(0, 0, 0);
            q[c.axis] = std::clamp(local[c.axis], -c.halfHeight, c.halfHeight);
            // The capsule is its inner segment thickened by its radius, so both radii are added
            // and compared with the distance to the segment.
            const float r = c.radius + radius;
            return (local - q).length2() <= r * r;
        }
        case Collider::Kind::Mesh: {
            // A mesh is tested as a surface, so a point without size does not touch it.
            if (radius <= 0) return false;
            SphereTriangleTest test(local, radius);
            const btVector3 e(radius, radius, radius);
            // Any one triangle touched answers: the mesh's tree of ours stops at the first.
            if (const MeshTree* tree = MeshTree::find(*c.use))
                return tree->any(local - e, local + e, [&](const btVector3* t) { return test.touches(t); });
            // The box around the sphere only narrows the choice of triangles; test decides about
            // each one.
            static_cast<const btConcaveShape*>(c.use)->processAllTriangles(&test, local - e, local + e);
            return test.hit;
        }
    }
    return false;
}

// Puts each trigger that has an object of its own into the tree treeOf now gives for it, then
// remembers the layer epoch so that walks skip this work while the epoch stands still.
void PhysicsWorld::refileTriggers() {
    for (ColliderRec* c : colliderList_)
        if (c->object && c->comp->isTrigger()) trees_.file(*c->object, treeOf(*c));
    layersSeen_ = GameObject::layerEpoch();
}

// The epoch is compared before the walk because trees selects which trees are visited at all: a
// trigger filed by outdated layers could be missed, and cb would have no chance to judge it.
void PhysicsWorld::rayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                           uint64_t trees) {
    if (layersSeen_ != GameObject::layerEpoch()) refileTriggers();
    RayVisit visit(from, to, cb);
    trees_.rayTest(trees, from, to, visit);
}

// Walks the trees along the line of the shape's centre, with the shape's extent passed as min and
// max. The same check of the layer epoch as in rayWalk comes first.
void PhysicsWorld::sweepWalk(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                             btCollisionWorld::ConvexResultCallback& cb, uint64_t trees) {
    if (layersSeen_ != GameObject::layerEpoch()) refileTriggers();
    // The shape's box about its centre over the sweep, as the library's sweep test takes it.
    btVector3 linear, angular, min, max;
    btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
    // Only the rotation is taken over, so the box comes out relative to the centre and not at the
    // start position.
    btTransform turn = btTransform::getIdentity();
    turn.setRotation(from.getRotation());
    // The linear motion is given as zero because the walk along the line already covers it; only
    // turning may enlarge the box.
    shape.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, min, max);
    SweepVisit visit(shape, from, to, cb);
    trees_.rayTest(trees, from.getOrigin(), to.getOrigin(), visit, min, max);
}

// dir should have unit length: the ray ends at origin + dir * length, and the distance is reported
// as the fraction times length. With length 10 and a hit at fraction 0.25, that is 2.5.
std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& dir, float length,
                                                uint32_t mask, bool triggers) {
    flushForQuery();
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    RayCallback cb(*this, mask, triggers, from, to);
    rayWalk(from, to, cb, QueryTrees::treesFor(mask, triggers));
    if (cb.hit == nullptr) return std::nullopt;
    return makeHit(*cb.hit, from.lerp(to, cb.m_closestHitFraction), cb.normal, cb.m_closestHitFraction * length,
                   cb.triangle);
}

// The reported distance is how far the sphere's centre travels before contact, while the point is
// where the surfaces meet, so the two differ by more than rounding. As in raycast, dir should have
// unit length.
std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& dir,
                                                   float length, uint32_t mask, bool triggers) {
    flushForQuery();
    btSphereShape sphere(radius);
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    const btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    SweepCallback cb(*this, mask, triggers, from, radius);
    sweepWalk(sphere, a, b, cb, QueryTrees::treesFor(mask, triggers));
    if (cb.hit == nullptr) return std::nullopt;
    return makeHit(*cb.hit, cb.point, cb.normal, cb.m_closestHitFraction * length, cb.triangle);
}

// Returns colliders, not bodies, so a body appears once for each member touched. The order is that
// of the broadphase walk and its members, not of ids or distance.
std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, uint32_t mask,
                                                   bool triggers) {
    flushForQuery();
    std::vector<Collider*> out;
    const btVector3 c = toBt(center), e(radius, radius, radius);
    AabbCollect collect;
    dynamics_->getBroadphase()->aabbTest(c - e, c + e, collect);
    // Layer and trigger flag are checked before the shape test, which can be costly for a mesh.
    // The null check covers objects for which colliderOf finds no record.
    auto consider = [&](ColliderRec* rec) {
        if (rec == nullptr || !layerIn(*rec, mask) || (!triggers && rec->trigger)) return;
        if (touchesSphere(*rec, c, radius)) out.push_back(rec->comp);
    };
    for (const btCollisionObject* o : collect.objects) {
        // Objects that collide with nothing are skipped, as castable does for the casts.
        if (o->getBroadphaseHandle()->m_collisionFilterGroup == 0) continue;
        if (o->getUserIndex() == kBodyObject) {
            for (ColliderRec* m : static_cast<const BodyRec*>(o->getUserPointer())->members) consider(m);
        } else {
            consider(colliderOf(o, -1));
        }
    }
    return out;
}

}  // namespace engine::physics_detail
