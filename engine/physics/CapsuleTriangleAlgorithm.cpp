/*
 * Computes the contact of a capsule and a triangle by treating the capsule as a segment with a
 * margin around it. processCollision() first makes sure there is a manifold, then moves both
 * shapes into coordinates around the capsule's centre. When pierces() finds no crossing, it takes
 * the nearest of five candidate point pairs and turns it into one contact; a crossing, a near
 * touch or a flat triangle goes to Bullet's GJK search instead. CreateFunc makes the instances and
 * lends each its penetration solver, so it must outlive them.
 */
#include "engine/physics/CapsuleTriangleAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/ClosestOnTriangle.h"

namespace engine::physics_detail {

namespace {

// Closer than this (m) the segment counts as on the triangle, and the library measures the
// overlap: its own search turns to the overlap measure only within a millimetre.
constexpr btScalar kClear = 0.01f;

btScalar clamp01(btScalar x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// The closest points of segments p1q1 and p2q2.
void closestOfSegments(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2,
                       btVector3& c1, btVector3& c2) {
    // Points on the segments are p1 + d1 * s and p2 + d2 * t with s and t in 0..1. A segment whose
    // squared length is at most SIMD_EPSILON is treated as a point, which keeps a and e out of the
    // divisions when they are near 0.
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r), c = d1.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON) {
        t = e > SIMD_EPSILON ? clamp01(f / e) : 0;
    } else if (e <= SIMD_EPSILON) {
        s = clamp01(-c / a);
    } else {
        // denom is a * e times the squared sine of the angle between the segments, so comparing it
        // with a * e tests the angle whatever the lengths.
        const btScalar b = d1.dot(d2), denom = a * e - b * b;
        // Parallel segments: any point of the first's overlap is as close; its start is taken.
        s = denom > 1e-6f * a * e ? clamp01((b * f - c * e) / denom) : 0;
        // The best t for this s. When it falls outside 0..1 it is clamped and s is solved again
        // for that end. Example: (0,0,0)-(4,0,0) against (1,1,0)-(3,3,0) gives s = 0 and t = -0.5;
        // t becomes 0 and s becomes 4 / 16 = 0.25, the point (1,0,0) below the second segment's
        // start.
        t = (b * s + f) / e;
        if (t < 0) {
            t = 0;
            s = clamp01(-c / a);
        } else if (t > 1) {
            t = 1;
            s = clamp01((b - c) / a);
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Whether segment pq passes through triangle abc (with normal n) or lies in its plane.
bool pierces(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b, const btVector3& c,
             const btVector3& n) {
    // Signed heights over the plane, scaled by the length of n. Only signs and a ratio are used,
    // so n need not be unit. Past the sign test, equal heights can only both be 0, and returning
    // there avoids dividing by 0 below.
    const btScalar dp = n.dot(p - a), dq = n.dot(q - a);
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0)) return false;
    if (dp == dq) return true;  // in the plane: left to the library
    // The crossing point: heights 2 and -6 put it at 2 / 8 = 0.25 of the way from p to q.
    const btVector3 x = p + (q - p) * (dp / (dp - dq));
    // Inside means on the inner side of all three edges; 0 counts, so a hit on an edge is a hit.
    return n.dot((b - a).cross(x - a)) >= 0 && n.dot((c - b).cross(x - b)) >= 0 && n.dot((a - c).cross(x - c)) >= 0;
}

}  // namespace

CapsuleTriangleAlgorithm::CapsuleTriangleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                   btConvexPenetrationDepthSolver& overlap)
    : btCollisionAlgorithm(ci), overlap_(overlap), manifold_(ci.m_manifold) {}

CapsuleTriangleAlgorithm::~CapsuleTriangleAlgorithm() {
    // A manifold that came in through the construction info belongs to the caller and is not
    // released here.
    if (ownManifold_ && manifold_ != nullptr) m_dispatcher->releaseManifold(manifold_);
}

void CapsuleTriangleAlgorithm::processCollision(const btCollisionObjectWrapper* capsuleWrap,
                                                const btCollisionObjectWrapper* triangleWrap,
                                                const btDispatcherInfo& info, btManifoldResult* out) {
    if (manifold_ == nullptr) {
        manifold_ = m_dispatcher->getNewManifold(capsuleWrap->getCollisionObject(), triangleWrap->getCollisionObject());
        ownManifold_ = true;
    }
    out->setPersistentManifold(manifold_);
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
    const btScalar margin = capsule->getMargin() + triangle->getMargin();
    // Squared because the library's search takes its maximum distance squared.
    btScalar reach = margin + manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
    reach *= reach;

    // Everything about the capsule's centre, which keeps the street's large coordinates out
    // of the differences.
    const btTransform& ct = capsuleWrap->getWorldTransform();
    const btVector3 centre = ct.getOrigin();
    const btVector3 half = ct.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
    const btVector3 p = half, q = -half;
    const btTransform& tt = triangleWrap->getWorldTransform();
    const btVector3 shift = tt.getOrigin() - centre;
    const btVector3 a = tt.getBasis() * triangle->m_vertices1[0] + shift;
    const btVector3 b = tt.getBasis() * triangle->m_vertices1[1] + shift;
    const btVector3 c = tt.getBasis() * triangle->m_vertices1[2] + shift;
    // The length of n is twice the triangle's area, so a tiny one marks a triangle without a
    // usable normal.
    const btVector3 n = (b - a).cross(c - a);

    bool clear = n.length2() > SIMD_EPSILON && !pierces(p, q, a, b, c, n);
    btVector3 onSegment(0, 0, 0), onTriangle(0, 0, 0);
    btScalar best = BT_LARGE_FLOAT;
    if (clear) {
        auto consider = [&](const btVector3& x, const btVector3& y) {
            const btScalar d = (x - y).length2();
            if (d < best) best = d, onSegment = x, onTriangle = y;
        };
        // When the segment does not cross the triangle, the closest pair includes an end of the
        // segment or a point on a triangle edge. Two ends and three edges therefore cover every
        // case.
        consider(p, closestOnTriangle(p, a, b, c));
        consider(q, closestOnTriangle(q, a, b, c));
        const btVector3* corners[] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            btVector3 x, y;
            closestOfSegments(p, q, *corners[i], *corners[(i + 1) % 3], x, y);
            consider(x, y);
        }
        clear = best > kClear * kClear;
    }
    if (clear) {
        // best is above kClear squared here, so the division by gap is well away from 0.
        const btScalar gap = btSqrt(best);
        const btVector3 normal = (onSegment - onTriangle) / gap;  // from the triangle to the capsule
        // The margins stand for the thickness around segment and triangle: a gap of 0.30 with
        // margins 0.30 and 0.04 gives -0.04, an overlap of 4 cm.
        const btScalar distance = gap - margin;
        if (distance < 0 || distance * distance < reach)
            out->addContactPoint(normal, centre + onTriangle + normal * triangle->getMargin(), distance);
    } else {
        // The library's search, as its convex pair algorithm runs it.
        btGjkPairDetector::ClosestPointInput input;
        btVoronoiSimplexSolver simplex;
        btGjkPairDetector gjk(capsule, triangle, &simplex, &overlap_);
        gjk.setMinkowskiA(capsule);
        gjk.setMinkowskiB(triangle);
        input.m_maximumDistanceSquared = reach;
        input.m_transformA = ct;
        input.m_transformB = tt;
        gjk.getClosestPoints(input, *out, info.m_debugDraw);
    }
    // Drops points that have drifted apart since earlier steps. A manifold passed in is left to
    // its owner to refresh.
    if (ownManifold_) out->refreshContactPoints();
}

btCollisionAlgorithm* CapsuleTriangleAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper*, const btCollisionObjectWrapper*) {
    // The memory comes from the dispatcher, so it must go back to the dispatcher and not through
    // delete.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleTriangleAlgorithm));
    return new (mem) CapsuleTriangleAlgorithm(ci, overlap);
}

void CapsuleTriangleAlgorithm::install(btCollisionDispatcher& dispatcher, CreateFunc& create) {
    // The dispatcher keeps the pointer, so create must live as long as the dispatcher uses it.
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, &create);
}

}  // namespace engine::physics_detail
