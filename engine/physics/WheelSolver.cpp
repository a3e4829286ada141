#include "engine/physics/WheelSolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/CollisionMeshShared.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/MeshRayBatch.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine::physics_detail {

namespace {
constexpr float kRpmToRadians = 2 * math::kPi / 60;  // rad/s per rpm
constexpr float kMaxOmega = WheelCollider::kMaxRpm * kRpmToRadians;
}  // namespace

namespace {

constexpr int kIterations = 8;
constexpr float kBumpStiffness = 0.2f;  // share of a bottomed-out overlap removed per step
constexpr int kMaxShared = 16;          // wheels shared by layout; more get equal shares

// The wheel's ray: ignores its own body, bodies above or below it and every trigger.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const PhysicsWorld& w, const BodyRec& own, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), world(w), own(own) {}
    // Boxes, spheres and capsules are tested here exactly (the library's convex cast loses
    // centimetres against large boxes); meshes go on to the library's tree search.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_collisionFilterGroup == 0) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == own.body.get()) return false;
        if ((o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0) return false;
        const BodyRec* other = world.ownerOf(o);
        if (other != nullptr && world.related(other, &own)) return false;
        if (o->getUserIndex() == kBodyObject) {
            for (ColliderRec* m : other->members) test(*m, o);
            return false;
        }
        const ColliderRec* rec = world.colliderOf(o, -1);
        if (rec == nullptr) return false;
        if (rec->comp->kind() == Collider::Kind::Mesh) return true;
        test(*rec, o);
        return false;
    }
    void test(const ColliderRec& rec, const btCollisionObject* o) const {
        float t;
        btVector3 n;
        if (!world.rayHitsShape(rec, m_rayFromWorld, m_rayToWorld, t, n) || t >= m_closestHitFraction) return;
        auto* self = const_cast<WheelRay*>(this);
        self->m_closestHitFraction = t;
        self->m_collisionObject = o;
        self->m_hitNormalWorld = n;
        self->m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, t);
        self->hitRec = &rec;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        hitRec = world.colliderOf(r.m_collisionObject, index);
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld& world;
    const BodyRec& own;
    const ColliderRec* hitRec = nullptr;
};

// Every proxy whose bounds meet a box: the candidates for all rays of one body's wheels,
// found with one walk of the broadphase instead of one a wheel.
struct NearProxies : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(const_cast<btBroadphaseProxy*>(proxy));
        return true;
    }
    std::vector<btBroadphaseProxy*> found;
};

// The mesh whose tree the object's shape is, when the wheels' rays can be cast at it
// together.
const std::shared_ptr<const CollisionMesh>* batchedMesh(const PhysicsWorld& world, const btCollisionObject& o) {
    if (!MeshRayBatch::accepts(o)) return nullptr;
    const ColliderRec* rec = world.colliderOf(&o, -1);
    if (rec == nullptr || rec->comp->kind() != Collider::Kind::Mesh) return nullptr;
    const auto& mesh = static_cast<const MeshCollider*>(rec->comp)->mesh();
    if (!mesh || mesh->shared().shape.get() != o.getCollisionShape()) return nullptr;
    return &mesh;
}

// The rays against the candidates, each as the world's own ray test would test it: the
// filter first, then the object's bounds against what is left of the ray, then its shape.
// A triangle mesh is searched once for all the rays that reach its bounds.
void castAmong(const PhysicsWorld& world, BodyRec& b, const std::vector<btBroadphaseProxy*>& near,
               std::vector<WheelRay>& rays) {
    static thread_local std::vector<btCollisionWorld::ClosestRayResultCallback*> atMesh;
    for (btBroadphaseProxy* proxy : near) {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const std::shared_ptr<const CollisionMesh>* mesh = batchedMesh(world, *o);
        atMesh.clear();
        for (WheelRay& ray : rays) {
            if (ray.m_closestHitFraction == 0) continue;  // nothing can be closer
            if (!ray.needsCollision(proxy)) continue;
            btScalar t = ray.m_closestHitFraction;
            btVector3 normal;
            if (!btRayAabb(ray.m_rayFromWorld, ray.m_rayToWorld, proxy->m_aabbMin, proxy->m_aabbMax, t, normal)) continue;
            if (mesh != nullptr) {
                atMesh.push_back(&ray);
                continue;
            }
            const btTransform from(btMatrix3x3::getIdentity(), ray.m_rayFromWorld);
            const btTransform to(btMatrix3x3::getIdentity(), ray.m_rayToWorld);
            btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), ray);
        }
        if (!atMesh.empty())
            MeshRayBatch::cast(*o, MeshRayBatch::nearOf(b.wheelGround, *mesh), atMesh.data(), atMesh.size());
    }
}

// Made for each wheel on the ground and filled in field by field before anything reads it
// (only the impulses start from a value).
struct Contact {
    Contact() {}
    WheelRec* wheel;
    btVector3 point, rel;       // contact, and contact minus centre of mass
    btVector3 up, fwd, side;    // suspension axis; rolling and sideways directions on the ground
    btVector3 angUp, angFwd, angSide;
    btVector3 linUp, linFwd, linSide;     // the rows' directions as the body's linear factor passes them
    btVector3 turnUp, turnFwd, turnSide;  // the body's inverse inertia times the angular rows
    float groundUp, groundFwd, groundSide;  // the ground's velocity along the rows
    float omega;                            // the wheel's spin while the rows are solved
    float bias, bumpBias;                   // the suspension's and bump stop's position terms
    float upDenominator, invKUp, invKSide, fwdDenominator, invInertia;  // the rows' inverse masses
    float spinPerImpulse;                   // rad/s a forward impulse takes from the wheel (0 when held)
    float limitFwd, limitSide;              // N*s: the grip's limits at this load
    float invCapFwd, invCapSide;            // 1 / the friction ellipse's half axes (0 without load)
    btVector3 groundVel;
    BodyRec* ground;
    float kUp, kFwd, kSide;     // inverse effective masses of the body along the rows
    float inertia, radius;      // the wheel's
    float c, beta, gamma;       // suspension row: position error and softness
    float bump;                 // bottomed-out overlap (negative) or 0
    float gripFwd, gripSide;    // friction per load at this step's slips, limits applied
    float capFwd, capSide;      // N*s: the friction ellipse's half axes at this load
    float brake;                // N*m*s available this step
    bool held;                  // the brake holds the wheel still whatever the tyre does
    float load;                 // N*s: the suspension's push this step, as the spring and damper give it
    float slipFwd, slipSide;
    float upImpulse = 0, bumpImpulse = 0, brakeImpulse = 0, fwdImpulse = 0, sideImpulse = 0;
};

// One body's wheels between their casts and the solve of their rows.
struct Pending {
    BodyRec* b = nullptr;
    float h = 0;
    bool dynamic = false;
    std::vector<Contact> contacts;
    float invMass = 0;
    btVector3 v, w;    // the body's velocities the rows are solved on
    btVector3 dv, dw;  // what the step adds to them itself
    bool solve = false;         // a dynamic body with wheels on the ground
    bool pushesBodies = false;  // some of them stand on a dynamic body, which they push
};

// A pass over a contact's rows, between its two halves: the wheel's spin so far and the
// impulses the pass started from.
struct Pass {
    float omega = 0, up0 = 0, bump0 = 0, brake0 = 0;
};

// What a row's impulse does to the body's velocities.
[[gnu::always_inline]] inline void apply(float impulse, const btVector3& lin, const btVector3& turn, float invMass,
                                         btVector3& v, btVector3& w) {
    v += lin * (invMass * impulse);
    w += turn * impulse;
}

// The first half of a pass over a contact's rows: suspension, bump stop and brake, each
// impulse applied to the body's velocities v and w at once.
[[gnu::always_inline]] inline void passLoad(Contact& k, float invMass, btVector3& v, btVector3& w, Pass& s) {
    auto push = [&](float impulse, const btVector3& lin, const btVector3& turn) { apply(impulse, lin, turn, invMass, v, w); };
    s.omega = k.omega;
    s.up0 = k.upImpulse, s.bump0 = k.bumpImpulse, s.brake0 = k.brakeImpulse;
    // Suspension: a spring and damper solved implicitly, never pulling.
    float jv = v.dot(k.up) + w.dot(k.angUp) - k.groundUp;
    float next = std::max(0.0f, k.upImpulse - (jv + k.bias + k.gamma * k.upImpulse) * k.upDenominator);
    push(next - k.upImpulse, k.linUp, k.turnUp);
    k.upImpulse = next;
    if (k.bump < 0) {
        jv = v.dot(k.up) + w.dot(k.angUp) - k.groundUp;
        next = std::max(0.0f, k.bumpImpulse - (jv + k.bumpBias) * k.invKUp);
        push(next - k.bumpImpulse, k.linUp, k.turnUp);
        k.bumpImpulse = next;
    }
    // Brake: holds the wheel still relative to the body, up to its torque.
    if (k.brake > 0 && !k.held) {
        const float held = std::clamp(k.brakeImpulse - s.omega * k.inertia, -k.brake, k.brake);
        s.omega += (held - k.brakeImpulse) * k.invInertia;
        k.brakeImpulse = held;
    }
}

// The second half: the tyre. Whether any impulse of the pass or the wheel's spin changed.
[[gnu::always_inline]] inline bool passTyre(Contact& k, float invMass, btVector3& v, btVector3& w, const Pass& s) {
    auto push = [&](float impulse, const btVector3& lin, const btVector3& turn) { apply(impulse, lin, turn, invMass, v, w); };
    float omega = s.omega;
    const float fwd0 = k.fwdImpulse, side0 = k.sideImpulse;
    // Rolling: wheel and ground meet at the contact, within the forward grip.
    const float vf = v.dot(k.fwd) + w.dot(k.angFwd) - k.groundFwd;
    const float slip = omega * k.radius - vf;
    const float nf = std::clamp(k.fwdImpulse + slip * k.fwdDenominator, -k.limitFwd, k.limitFwd);
    // Sideways: the tyre stops sliding, within the sideways grip.
    const float vs = v.dot(k.side) + w.dot(k.angSide) - k.groundSide;
    const float ns = std::clamp(k.sideImpulse - vs * k.invKSide, -k.limitSide, k.limitSide);
    // Together the two stay within the tyre's friction ellipse: grip spent on
    // braking or driving is not there for cornering, and the other way round.
    float tf = nf, ts = ns;
    const float ef = nf * k.invCapFwd, es = ns * k.invCapSide;
    const float e2 = ef * ef + es * es;
    if (e2 > 1) {
        const float scale = 1 / std::sqrt(e2);
        tf = nf * scale;
        ts = ns * scale;
    }
    push(tf - k.fwdImpulse, k.linFwd, k.turnFwd);
    omega -= (tf - k.fwdImpulse) * k.spinPerImpulse;
    k.fwdImpulse = tf;
    push(ts - k.sideImpulse, k.linSide, k.turnSide);
    k.sideImpulse = ts;
    const bool changed = omega != k.omega || k.upImpulse != s.up0 || k.bumpImpulse != s.bump0 ||
                         k.brakeImpulse != s.brake0 || k.fwdImpulse != fwd0 || k.sideImpulse != side0;
    k.omega = omega;
    return changed;
}

// Solves a body's rows, iterating until an iteration changes nothing (then the next one
// would change nothing either) or the iterations run out.
void solveRows(Pending& p) {
    btVector3 v = p.v, w = p.w;
    for (int it = 0; it < kIterations; ++it) {
        bool changed = false;
        for (Contact& k : p.contacts) {
            Pass pass;
            passLoad(k, p.invMass, v, w, pass);
            changed |= passTyre(k, p.invMass, v, w, pass);
        }
        if (!changed) break;
    }
    p.v = v, p.w = w;
}

// Solves two bodies' rows, each exactly as solveRows would, with the two bodies' passes
// interleaved half by half: each half waits on the one before it, and the processor works
// on the other body's meanwhile.
void solveRows(Pending& a, Pending& b) {
    btVector3 va = a.v, wa = a.w, vb = b.v, wb = b.w;
    const size_t na = a.contacts.size(), nb = b.contacts.size();
    bool runA = true, runB = true;
    for (int it = 0; it < kIterations && (runA || runB); ++it) {
        bool changedA = false, changedB = false;
        for (size_t i = 0; i < std::max(na, nb); ++i) {
            const bool doA = runA && i < na, doB = runB && i < nb;
            Pass passA, passB;
            if (doA) passLoad(a.contacts[i], a.invMass, va, wa, passA);
            if (doB) passLoad(b.contacts[i], b.invMass, vb, wb, passB);
            if (doA) changedA |= passTyre(a.contacts[i], a.invMass, va, wa, passA);
            if (doB) changedB |= passTyre(b.contacts[i], b.invMass, vb, wb, passB);
        }
        runA = runA && changedA;
        runB = runB && changedB;
    }
    a.v = va, a.w = wa, b.v = vb, b.w = wb;
}

float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

}  // namespace

void WheelSolver::shareMass(BodyRec& b) {
    const float mass = b.comp->mass();
    bool same = true;
    for (const WheelRec* w : b.wheels)
        same = same && w->sharedBy == &b && w->sharedAmong == b.wheels.size() && w->sharedMass == mass &&
               w->sharedAt == w->localToBody.getOrigin() &&
               w->sharedEnabled == w->comp->isActiveAndEnabled();
    if (same) return;
    for (WheelRec* w : b.wheels) {
        w->sharedBy = &b;
        w->sharedAmong = b.wheels.size();
        w->sharedMass = mass;
        w->sharedAt = w->localToBody.getOrigin();
        w->sharedEnabled = w->comp->isActiveAndEnabled();
    }
    WheelRec* wheels[kMaxShared];
    int n = 0;
    for (WheelRec* w : b.wheels) {
        if (!w->comp->isActiveAndEnabled()) {
            w->sprungMass = 0;
            continue;
        }
        if (n < kMaxShared) wheels[n] = w;
        ++n;
    }
    if (n == 0) return;
    if (n > kMaxShared) {
        for (WheelRec* w : b.wheels)
            if (w->comp->isActiveAndEnabled()) w->sprungMass = mass / float(n);
        return;
    }
    // Shares w = mass/n + d with d in the span of the rows (1, x, z): the smallest change
    // from equal shares that balances the moments about the centre of mass.
    float rows[3][kMaxShared];
    for (int i = 0; i < n; ++i) {
        const btVector3& p = wheels[i]->localToBody.getOrigin();
        rows[0][i] = 1;
        rows[1][i] = p.x();
        rows[2][i] = p.z();
    }
    const float equal = mass / float(n);
    float target[3] = {0, 0, 0};  // row . d wanted
    for (int i = 0; i < n; ++i) target[1] -= equal * rows[1][i], target[2] -= equal * rows[2][i];
    float basis[3][kMaxShared];
    float coef[3][3] = {};  // rows[k] = sum_j coef[k][j] basis[j]
    bool kept[3] = {false, false, false};
    for (int k = 0; k < 3; ++k) {
        float v[kMaxShared];
        for (int i = 0; i < n; ++i) v[i] = rows[k][i];
        for (int j = 0; j < k; ++j) {
            if (!kept[j]) continue;
            float dot = 0;
            for (int i = 0; i < n; ++i) dot += rows[k][i] * basis[j][i];
            coef[k][j] = dot;
            for (int i = 0; i < n; ++i) v[i] -= dot * basis[j][i];
        }
        float len = 0;
        for (int i = 0; i < n; ++i) len += v[i] * v[i];
        len = std::sqrt(len);
        if (len > 1e-4f * std::sqrt(float(n))) {
            kept[k] = true;
            coef[k][k] = len;
            for (int i = 0; i < n; ++i) basis[k][i] = v[i] / len;
        }
    }
    float c[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (!kept[k]) continue;
        float rest = target[k];
        for (int j = 0; j < k; ++j) rest -= coef[k][j] * c[j];
        c[k] = rest / coef[k][k];
    }
    float share[kMaxShared];
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        float s = equal;
        for (int k = 0; k < 3; ++k)
            if (kept[k]) s += c[k] * basis[k][i];
        share[i] = std::max(0.0f, s);
        sum += share[i];
    }
    for (int i = 0; i < n; ++i) wheels[i]->sprungMass = sum > 0 ? share[i] * mass / sum : equal;
}

namespace {

// The first half of a body's wheel step: wakes a parked body whose wheels are driven, shares
// out its mass, and sets up its wheels' rays and what they may meet. False when the body
// sleeps with its wheels as they were.
bool prepare(PhysicsWorld& world, BodyRec& b, float h, Pending& p, std::vector<WheelRay>& rays, NearProxies& near) {
    btRigidBody& body = *b.body;
    const bool dynamic = !b.comp->isKinematic();
    bool driven = false;
    for (WheelRec* w : b.wheels)
        if (w->comp->isActiveAndEnabled() && w->comp->motorTorque() != 0) driven = true;
    if (dynamic && !body.isActive()) {
        if (!driven) {
            // A parked body sleeps with its wheels as they were, only no longer turning:
            // a body at rest carries its wheels with it (left spinning, a parked car's wheel
            // models would creep round by what the last step left over).
            for (WheelRec* w : b.wheels) w->omega = 0;
            return false;
        }
        body.activate(true);
    }
    WheelSolver::shareMass(b);
    p.b = &b;
    p.h = h;
    p.dynamic = dynamic;
    p.contacts.clear();
    p.solve = p.pushesBodies = false;

    const btTransform& frame = body.getWorldTransform();
    // Each wheel's ray runs from one radius above the top of its travel (so a wheel pushed
    // past its travel still sees the ground it is sinking into) to a radius below its
    // bottom. One look at the broadphase finds what any of the body's rays may meet, and
    // one walk of a ground mesh's tree the triangles they may meet there.
    auto rayOf = [&](const WheelRec& wr, btVector3& from, btVector3& to) {
        const btTransform wt = frame * wr.localToBody;
        const btVector3 up = wt.getBasis().getColumn(1);
        const float radius = wr.comp->radius();
        from = wt.getOrigin() + up * radius;
        to = wt.getOrigin() - up * (wr.comp->suspensionDistance() + radius);
    };
    rays.clear();
    near.found.clear();
    btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), max = -min;
    for (WheelRec* wr : b.wheels) {
        if (!wr->comp->isActiveAndEnabled()) continue;
        btVector3 from, to;
        rayOf(*wr, from, to);
        min.setMin(from), min.setMin(to), max.setMax(from), max.setMax(to);
        rays.emplace_back(world, b, from, to);
    }
    if (!rays.empty()) world.dynamics().getBroadphase()->aabbTest(min, max, near);
    return true;
}

// The second half of the setup: casts the rays, and for each wheel on the ground works out
// its contact with what it stands on and the rows to solve for it.
void castAndMeet(PhysicsWorld& world, Pending& p, std::vector<WheelRay>& rays, const NearProxies& near) {
    BodyRec& b = *p.b;
    const float h = p.h;
    const bool dynamic = p.dynamic;
    btRigidBody& body = *b.body;
    const RigidBody& rb = *b.comp;
    if (!rays.empty()) castAmong(world, b, near.found, rays);

    std::vector<Contact>& contacts = p.contacts;
    const btTransform& frame = body.getWorldTransform();
    const btVector3 com = body.getCenterOfMassPosition();
    const btVector3 g = rb.useGravity() ? toBt(world.gravity()) : btVector3(0, 0, 0);
    const float invMass = body.getInvMass();
    const btVector3 linear = body.getLinearFactor();
    const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
    // The wheels see the velocities the step will give the body before they push: gravity
    // and the forces already applied to it. The step adds those itself afterwards.
    const btVector3 dv = dynamic ? g * h + body.getTotalForce() * (invMass * h) : btVector3(0, 0, 0);
    const btVector3 dw = dynamic ? invI * body.getTotalTorque() * h : btVector3(0, 0, 0);
    auto inverseMass = [&](const btVector3& dir, const btVector3& ang) {
        return invMass * (dir * linear).dot(dir) + ang.dot(invI * ang);
    };

    size_t next = 0;
    for (WheelRec* wr : b.wheels) {
        WheelCollider& wc = *wr->comp;
        if (!wc.isActiveAndEnabled()) {
            wr->grounded = false;
            continue;
        }
        const float radius = wc.radius(), travel = wc.suspensionDistance();
        const float inertia = 0.5f * wc.mass() * radius * radius;
        // A free wheel under torque would spin up without end; no wheel turns faster than
        // this (far beyond any road speed), so the numbers stay sane.
        auto spinUp = [&] {
            wr->omega += wc.motorTorque() * h / inertia;
            wr->omega = std::clamp(wr->omega, -kMaxOmega, kMaxOmega);
        };

        const btTransform wt = frame * wr->localToBody;
        const btMatrix3x3& basis = wt.getBasis();
        const btVector3 up = basis.getColumn(1);
        const float reach = radius + travel + radius;
        const WheelRay& ray = rays[next++];
        if (!ray.hasHit()) {
            spinUp();
            wr->grounded = false;
            wr->compression = 0;
            const float stop = std::min(std::abs(wr->omega), wc.brakeTorque() * h / inertia);
            wr->omega -= std::copysign(stop, wr->omega);
            continue;
        }
        const float distance = ray.m_closestHitFraction * reach - radius;  // from the top down
        const float compression = travel + radius - distance;

        Contact& k = contacts.emplace_back();
        k.wheel = wr;
        k.point = ray.m_hitPointWorld;
        k.rel = k.point - com;
        k.up = up;
        btVector3 normal = ray.m_hitNormalWorld.normalized();
        if (normal.dot(up) < 0) normal = -normal;
        const btQuaternion steer(up, wc.steerAngle() * math::kDeg2Rad);
        const btVector3 right = quatRotate(steer, basis.getColumn(0));
        btVector3 side = right - normal * right.dot(normal);
        if (side.length2() < 1e-8f) side = basis.getColumn(0);
        k.side = side.normalized();
        k.fwd = k.side.cross(normal);
        k.angUp = k.rel.cross(k.up);
        // Tyre forces reach the body through the wheel's hub, which carries the brake and
        // the suspension arm; pushing at the patch below it would lever the body and let a
        // spinning wheel pump the suspension.
        const btVector3 hub = k.rel + up * radius;
        k.angFwd = hub.cross(k.fwd);
        k.angSide = hub.cross(k.side);
        k.kUp = std::max(inverseMass(k.up, k.angUp), 1e-9f);
        k.kFwd = std::max(inverseMass(k.fwd, k.angFwd), 1e-9f);
        k.kSide = std::max(inverseMass(k.side, k.angSide), 1e-9f);
        k.ground = world.ownerOf(ray.m_collisionObject);
        k.groundVel = btVector3(0, 0, 0);
        if (k.ground != nullptr && k.ground->body)
            k.groundVel = k.ground->body->getVelocityInLocalPoint(k.point - k.ground->body->getCenterOfMassPosition());
        k.inertia = inertia;
        k.radius = radius;

        const SuspensionSpring& spring = wc.suspensionSpring();
        const float preload = wr->sprungMass * std::max(0.0f, -g.dot(up));
        const float x = std::min(compression, travel) - spring.targetPosition * travel;
        k.c = -(x + preload / spring.spring);
        const float soft = spring.damper + h * spring.spring;
        k.gamma = 1.0f / (h * soft);
        k.beta = h * spring.spring / soft;
        k.bump = compression > travel ? travel - compression : 0;
        k.brake = wc.brakeTorque() * h;

        const btVector3 v = body.getLinearVelocity() + dv;
        const btVector3 vrel = v + (body.getAngularVelocity() + dw).cross(k.rel) - k.groundVel;
        k.slipSide = vrel.dot(k.side);
        // The tyres' grip depends on the load the spring and damper give before the solve;
        // tying it to the solved push instead lets a spinning wheel pump the suspension.
        // The rate is the one the step starts with: gravity's pull within the step is not
        // yet a compression of the spring.
        const btVector3 vnow = body.getLinearVelocity() + body.getAngularVelocity().cross(k.rel) - k.groundVel;
        const float rate = -vnow.dot(up);
        k.load = std::max(0.0f, preload + spring.spring * x + spring.damper * rate) * h;
        const float limit = wc.gripLimit();
        const WheelFrictionCurve& forward = wc.forwardFriction();
        k.capFwd = forward.limitFor(limit) * k.load;
        k.capSide = wc.sidewaysFriction().limitFor(limit) * k.load;
        // A wheel slides along the ground only while its torques keep it sliding against
        // the most its tyre passes; otherwise it rolls with the ground. A spinning or locked
        // wheel thus comes back to rolling speed as soon as its drive or brake torque drops,
        // and the momentum of its own spin never drives or brakes the car.
        const float groundSpin = vrel.dot(k.fwd) / radius;
        const float ahead = wr->omega - groundSpin;  // > 0 spinning, < 0 held back
        // The brake holds against the tyre's pull when the pull would turn the wheel away
        // from standing still, or when it can stop the wheel within the step.
        const float pull = -std::copysign(1.0f, ahead);
        const float brakeReach = wc.brakeTorque() * h / inertia;
        const bool brakeHolds = pull * wr->omega >= 0 || std::abs(wr->omega) <= brakeReach;
        const float sustain =
            -pull * wc.motorTorque() + (brakeHolds ? wc.brakeTorque() : -wc.brakeTorque());
        if (ahead != 0 && sustain * h <= radius * k.capFwd) wr->omega = groundSpin;
        spinUp();
        // A brake that can stop the wheel within the step and then hold it against the motor
        // and everything the tyre can pass locks it outright.
        const float spare = (wc.brakeTorque() - std::abs(wc.motorTorque())) * h - inertia * std::abs(wr->omega);
        k.held = wc.brakeTorque() > 0 && spare >= radius * k.capFwd;
        if (k.held) wr->omega = 0;
        k.slipFwd = wr->omega * radius - vrel.dot(k.fwd);
        k.gripFwd = forward.holdingGrip(k.slipFwd, limit);
        k.gripSide = wc.sidewaysFriction().holdingGrip(k.slipSide, limit);
        // A tyre sliding along its wheel's direction (locked or spinning) grips against the
        // way it slides: little is left across it, so a locked or spinning axle slides out.
        const float along = std::max(0.0f, std::abs(k.slipFwd) - forward.extremumSlip);
        if (along > 0) k.gripSide *= std::abs(k.slipSide) / std::hypot(k.slipSide, along);

        wr->grounded = true;
        wr->compression = std::clamp(compression, 0.0f, travel);
        WheelHit& hit = wr->hit;
        hit.point = toGlm(k.point);
        hit.normal = toGlm(normal);
        hit.forwardDir = toGlm(k.fwd);
        hit.sidewaysDir = toGlm(k.side);
        hit.force = 0;  // a kinematic body's wheels only look
        hit.forwardSlip = k.slipFwd;
        hit.sidewaysSlip = k.slipSide;
        hit.collider = ray.hitRec != nullptr ? ray.hitRec->comp : nullptr;
    }

    if (!dynamic || contacts.empty()) return;
    p.solve = true;
    for (const Contact& k : contacts) {
        const BodyRec* ground = k.ground;
        if (ground != nullptr && ground->body && !ground->comp->isKinematic() && ground != &b) p.pushesBodies = true;
    }
    p.invMass = invMass;
    p.dv = dv, p.dw = dw;
    p.v = body.getLinearVelocity() + dv;
    p.w = body.getAngularVelocity() + dw;
    // What a row's impulse does to the body, and the rows' constant terms, worked out
    // once for all iterations.
    for (Contact& k : contacts) {
        k.linUp = k.up * linear, k.linFwd = k.fwd * linear, k.linSide = k.side * linear;
        k.turnUp = invI * k.angUp, k.turnFwd = invI * k.angFwd, k.turnSide = invI * k.angSide;
        k.groundUp = k.groundVel.dot(k.up);
        k.groundFwd = k.groundVel.dot(k.fwd);
        k.groundSide = k.groundVel.dot(k.side);
        k.omega = k.wheel->omega;
        k.bias = k.beta / h * k.c;
        k.bumpBias = kBumpStiffness / h * k.bump;
        k.upDenominator = 1 / (k.kUp + k.gamma);
        k.invKUp = 1 / k.kUp;
        k.invKSide = 1 / k.kSide;
        k.invInertia = 1 / k.inertia;
        k.spinPerImpulse = k.held ? 0.0f : k.radius / k.inertia;
        k.fwdDenominator = 1 / (k.kFwd + (k.held ? 0.0f : k.radius * k.radius / k.inertia));
        k.limitFwd = k.gripFwd * k.load;
        k.limitSide = k.gripSide * k.load;
        k.invCapFwd = k.capFwd > 0 ? 1 / k.capFwd : 0;
        k.invCapSide = k.capSide > 0 ? 1 / k.capSide : 0;
    }
}

// The end of a body's wheel step: the solved spins and velocities written back, the wheels'
// loads reported and pushed onto what they stand on, and the wheels turned on.
void finish(Pending& p) {
    BodyRec& b = *p.b;
    const float h = p.h;
    if (p.solve) {
        btRigidBody& body = *b.body;
        for (Contact& k : p.contacts) k.wheel->omega = k.omega;
        body.setLinearVelocity(p.v - p.dv);
        body.setAngularVelocity(p.w - p.dw);
        for (Contact& k : p.contacts) {
            k.wheel->hit.force = (k.upImpulse + k.bumpImpulse) / h;
            BodyRec* ground = k.ground;
            if (ground == nullptr || !ground->body || ground->comp->isKinematic() || ground == &b) continue;
            const btVector3 total = k.up * (k.upImpulse + k.bumpImpulse) + k.fwd * k.fwdImpulse + k.side * k.sideImpulse;
            ground->body->activate(true);
            ground->body->applyImpulse(-total, k.point - ground->body->getCenterOfMassPosition());
        }
    }
    for (WheelRec* wr : b.wheels) wr->spinDegrees = wrapDegrees(wr->spinDegrees + wr->omega * h * math::kRad2Deg);
}

// Whether any of the proxies belongs to the body.
bool meets(const PhysicsWorld& world, const std::vector<btBroadphaseProxy*>& near, const BodyRec& b) {
    for (btBroadphaseProxy* proxy : near)
        if (world.ownerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) == &b) return true;
    return false;
}

}  // namespace

void WheelSolver::step(PhysicsWorld& world, const std::vector<BodyRec*>& bodies, float h) {
    static thread_local Pending slots[2];
    static thread_local std::vector<WheelRay> rays;  // one a wheel that takes part, in the wheels' order
    static thread_local NearProxies near;
    // A body whose rows wait to be solved together with the next one's. Only a body that
    // pushes no other body waits, and only while the bodies after it cannot meet it, so that
    // nothing else reads what its solve changes before it is done.
    Pending* held = nullptr;
    for (BodyRec* b : bodies) {
        if (!b->inWorld || b->wheels.empty()) continue;
        Pending& p = held == &slots[0] ? slots[1] : slots[0];
        if (!prepare(world, *b, h, p, rays, near)) continue;
        if (held != nullptr && meets(world, near.found, *held->b)) {
            solveRows(*held);
            finish(*held);
            held = nullptr;
        }
        castAndMeet(world, p, rays, near);
        if (!p.solve) {
            finish(p);
        } else if (held != nullptr) {
            solveRows(*held, p);
            finish(*held);
            finish(p);
            held = nullptr;
        } else if (p.pushesBodies) {
            solveRows(p);
            finish(p);
        } else {
            held = &p;
        }
    }
    if (held != nullptr) {
        solveRows(*held);
        finish(*held);
    }
}

}  // namespace engine::physics_detail
