#include "engine/animation/TwoBoneIK.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/core/Transform.h"

namespace engine {

namespace {

// Four limbs are worked out side by side, one in each lane of a vector register: a rig's
// hands and feet cost about what one limb costs worked out alone. Every step below is the
// step the library's vector and quaternion types take, in the same order, lane by lane, so
// a limb gets the same bits whatever lane it is in and whatever the other lanes hold.
using Lanes = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));  // all bits set in a lane where true
constexpr int kLanes = 4;

Lanes all(float x) { return Lanes{x, x, x, x}; }

Lanes pick(Mask m, Lanes yes, Lanes no) { return (Lanes)((m & (Mask)yes) | (~m & (Mask)no)); }

Lanes squareRoot(Lanes x) {
#if defined(__SSE__)
    return (Lanes)_mm_sqrt_ps((__m128)x);
#else
    return Lanes{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

Lanes absolute(Lanes x) { return (Lanes)((Mask)x & 0x7fffffff); }

struct V3 {
    Lanes x, y, z;
};

struct Q4 {
    Lanes w, x, y, z;
};

V3 all(const Vec3& v) { return {all(v.x), all(v.y), all(v.z)}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(const V3& v, Lanes s) { return {v.x * s, v.y * s, v.z * s}; }
V3 operator/(const V3& v, Lanes s) { return {v.x / s, v.y / s, v.z / s}; }
V3 pick(Mask m, const V3& yes, const V3& no) { return {pick(m, yes.x, no.x), pick(m, yes.y, no.y), pick(m, yes.z, no.z)}; }
Lanes dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Lanes length(const V3& v) { return squareRoot(dot(v, v)); }
V3 normalize(const V3& v) { return v * (1.0f / length(v)); }
V3 cross(const V3& a, const V3& b) {
    return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}
Vec3 lane(const V3& v, int i) { return {v.x[i], v.y[i], v.z[i]}; }

Q4 operator*(const Q4& p, const Q4& q) {
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z, p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x};
}
V3 operator*(const Q4& q, const V3& v) {
    const V3 axis{q.x, q.y, q.z};
    const V3 uv = cross(axis, v);
    const V3 uuv = cross(axis, uv);
    return v + ((uv * q.w) + uuv) * all(2.0f);
}
Lanes dot(const Q4& a, const Q4& b) { return (a.w * b.w + a.x * b.x) + (a.y * b.y + a.z * b.z); }
Q4 pick(Mask m, const Q4& yes, const Q4& no) {
    return {pick(m, yes.w, no.w), pick(m, yes.x, no.x), pick(m, yes.y, no.y), pick(m, yes.z, no.z)};
}
Q4 identity() { return {all(1), all(0), all(0), all(0)}; }
Q4 normalize(const Q4& q) {
    const Lanes len = squareRoot(dot(q, q));
    const Lanes inv = 1.0f / len;
    return pick(len <= 0.0f, identity(), Q4{q.w * inv, q.x * inv, q.y * inv, q.z * inv});
}
Q4 inverse(const Q4& q) {
    const Lanes d = dot(q, q);
    return {q.w / d, -q.x / d, -q.y / d, -q.z / d};
}
Quat lane(const Q4& q, int i) { return Quat(q.w[i], q.x[i], q.y[i], q.z[i]); }
void setLane(Q4& q, int i, const Quat& r) { q.w[i] = r.w, q.x[i] = r.x, q.y[i] = r.y, q.z[i] = r.z; }

bool any(Mask m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

// math::normalizeSafe, lane by lane.
V3 normalizeSafe(const V3& v, const V3& fallback) {
    const Lanes len = length(v);
    return pick((len > 1e-9f) & (len <= FLT_MAX), v / len, fallback);
}

// math::fromToRotation, lane by lane; a lane that turns half a turn is left to it.
Q4 fromToRotation(const V3& from, const V3& to) {
    const V3 zero = all(Vec3(0));
    const V3 a = normalizeSafe(from, zero);
    const V3 b = normalizeSafe(to, zero);
    const Mask none = (length(a) < 0.5f) | (length(b) < 0.5f);
    const Lanes d = dot(a, b);
    const V3 c = cross(a, b);
    Q4 q = pick(none | (d > 0.999999f), identity(), normalize(Q4{1.0f + d, c.x, c.y, c.z}));
    const Mask opposite = ~none & (d < -0.999999f);
    if (any(opposite))
        for (int i = 0; i < kLanes; ++i)
            if (opposite[i]) setLane(q, i, math::fromToRotation(lane(from, i), lane(to, i)));
    return q;
}

// Up to four limbs, each in its own lane; the lanes past `count` repeat the first limb.
struct FourLimbs {
    const TwoBoneIK::Limb* limb[kLanes];
    int count = 0;
};

struct Solved {
    Q4 parent;             // the upper joints' parents' world rotations
    Q4 upper, lower, end;  // new world rotations
    bool valid[kLanes];    // false: the goal is to be ignored
    bool limbMoved[kLanes];
};

// Built from whole values rather than lane by lane: writing single lanes goes through
// memory and stalls the read of the whole register after it.
template <class F>
V3 gather(F&& at) {
    const Vec3 p[kLanes] = {at(0), at(1), at(2), at(3)};
    return {Lanes{p[0].x, p[1].x, p[2].x, p[3].x}, Lanes{p[0].y, p[1].y, p[2].y, p[3].y},
            Lanes{p[0].z, p[1].z, p[2].z, p[3].z}};
}

template <class F>
Q4 gatherRotations(F&& at) {
    const Quat q[kLanes] = {at(0), at(1), at(2), at(3)};
    return {Lanes{q[0].w, q[1].w, q[2].w, q[3].w}, Lanes{q[0].x, q[1].x, q[2].x, q[3].x},
            Lanes{q[0].y, q[1].y, q[2].y, q[3].y}, Lanes{q[0].z, q[1].z, q[2].z, q[3].z}};
}

// The world poses of the joints of each limb: known, or worked out from where it hangs.
struct WorldPoses {
    V3 upper, lower, end;
    Q4 parentRotation, upperRotation, lowerRotation, endRotation;
};

WorldPoses worldPoses(const FourLimbs& limbs) {
    auto hangs = [&](int i) { return limbs.limb[i]->hanging ? -1 : 0; };
    const Mask hanging{hangs(0), hangs(1), hangs(2), hangs(3)};
    bool anyHanging = false, anyKnown = false;
    for (int i = 0; i < kLanes; ++i) (limbs.limb[i]->hanging ? anyHanging : anyKnown) = true;
    WorldPoses known;
    if (anyKnown) {
        auto pose = [&](int i) -> const TwoBoneIK::LimbPose& { return limbs.limb[i]->pose; };
        known.upper = gather([&](int i) { return pose(i).upperPosition; });
        known.lower = gather([&](int i) { return pose(i).lowerPosition; });
        known.end = gather([&](int i) { return pose(i).endPosition; });
        known.parentRotation = gatherRotations([&](int i) { return pose(i).parentRotation; });
        known.upperRotation = gatherRotations([&](int i) { return pose(i).upperRotation; });
        known.lowerRotation = gatherRotations([&](int i) { return pose(i).lowerRotation; });
        known.endRotation = gatherRotations([&](int i) { return pose(i).endRotation; });
        if (!anyHanging) return known;
    }
    auto pose = [&](int i) -> const TwoBoneIK::HangingPose& { return limbs.limb[i]->hangingPose; };
    const Lanes scale{pose(0).scale, pose(1).scale, pose(2).scale, pose(3).scale};
    WorldPoses hung;
    hung.parentRotation = gatherRotations([&](int i) { return pose(i).parentRotation; });
    hung.upperRotation = hung.parentRotation * gatherRotations([&](int i) { return pose(i).upperRotation; });
    hung.lowerRotation = hung.upperRotation * gatherRotations([&](int i) { return pose(i).lowerRotation; });
    hung.endRotation = hung.lowerRotation * gatherRotations([&](int i) { return pose(i).endRotation; });
    hung.upper = gather([&](int i) { return pose(i).parentPosition; }) +
                 hung.parentRotation * (gather([&](int i) { return pose(i).upperPosition; }) * scale);
    hung.lower = hung.upper + hung.upperRotation * (gather([&](int i) { return pose(i).lowerPosition; }) * scale);
    hung.end = hung.lower + hung.lowerRotation * (gather([&](int i) { return pose(i).endPosition; }) * scale);
    if (!anyKnown) return hung;
    return {pick(hanging, hung.upper, known.upper),
            pick(hanging, hung.lower, known.lower),
            pick(hanging, hung.end, known.end),
            pick(hanging, hung.parentRotation, known.parentRotation),
            pick(hanging, hung.upperRotation, known.upperRotation),
            pick(hanging, hung.lowerRotation, known.lowerRotation),
            pick(hanging, hung.endRotation, known.endRotation)};
}

// The new world rotations of the three joints of each limb.
void solveRotations(const FourLimbs& limbs, Solved& out) {
    float wp[kLanes], wr[kLanes];
    bool anyPosition = false;
    for (int i = 0; i < kLanes; ++i) {
        const TwoBoneIK::Goal& goal = limbs.limb[i]->goal;
        out.limbMoved[i] = false;
        out.valid[i] = i < limbs.count && math::isFinite(goal.position) && math::isFinite(goal.rotation) &&
                       math::isFinite(goal.bendHint) && std::isfinite(goal.positionWeight) &&
                       std::isfinite(goal.rotationWeight);
        wp[i] = out.valid[i] ? math::clamp01(goal.positionWeight) : 0;
        wr[i] = out.valid[i] ? math::clamp01(goal.rotationWeight) : 0;
        if (wp[i] <= 0 && wr[i] <= 0) out.valid[i] = false;
        anyPosition = anyPosition || (out.valid[i] && wp[i] > 0);
    }
    const WorldPoses pose = worldPoses(limbs);
    out.parent = pose.parentRotation;
    out.upper = pose.upperRotation;
    out.lower = pose.lowerRotation;
    out.end = pose.endRotation;

    if (anyPosition) {
        const V3& a = pose.upper;
        const V3& b = pose.lower;
        const V3& c = pose.end;
        const V3 position = gather([&](int i) { return limbs.limb[i]->goal.position; });
        const V3 hint = gather([&](int i) { return limbs.limb[i]->goal.bendHint; });
        const Lanes weight{wp[0], wp[1], wp[2], wp[3]};

        const V3 ab = b - a;
        const Lanes lab = length(ab);
        const Lanes lbc = length(c - b);
        const Mask degenerate = (lab < 1e-5f) | (lbc < 1e-5f);

        const V3 target = c + (position - c) * weight;
        const V3 toTarget = target - a;
        Lanes d = length(toTarget);
        const V3 dir = pick(d > 1e-6f, toTarget / d, normalizeSafe(c - a, all(math::kUp)));
        // Reach is limited by the limb: fully stretched, or folded as far as it goes.
        const Lanes reach = lab + lbc;
        const Lanes shortest = absolute(lab - lbc) + 1e-5f * reach;
        const Lanes longest = reach * (1 - 1e-6f);
        // std::clamp's steps: at least the shortest, then at most the longest.
        d = pick(d < shortest, shortest, d);
        d = pick(longest < d, longest, d);

        // Bend in the plane the pose already has; a straight limb takes the hint, and one
        // with the hint along it any direction square to it.
        V3 bend = ab - dir * dot(ab, dir);
        bend = pick(length(bend) < 1e-3f * lab, hint - dir * dot(hint, dir), bend);
        const Lanes bendLength = length(bend);
        const V3 other = pick(absolute(dir.y) < 0.9f, all(math::kUp), all(math::kRight));
        bend = pick(bendLength > 1e-6f, bend * (1.0f / bendLength), normalize(cross(dir, other)));

        // Law of cosines: where the middle joint must be for the end to sit at distance d.
        const Lanes along = (lab * lab - lbc * lbc + d * d) / (2.0f * d);
        const Lanes square = lab * lab - along * along;
        const Lanes across = squareRoot(pick(square > 0.0f, square, all(0)));
        const V3 middle = a + dir * along + bend * across;

        const Q4 swingUpper = fromToRotation(ab, middle - a);
        const V3 b1 = a + swingUpper * ab;
        const V3 c1 = a + swingUpper * (c - a);
        const Q4 swing = fromToRotation(c1 - b1, a + dir * d - b1) * swingUpper;

        for (int i = 0; i < kLanes; ++i) {
            if (!out.valid[i] || !(wp[i] > 0)) continue;
            if (degenerate[i])
                out.valid[i] = false;
            else
                out.limbMoved[i] = true;
        }
        auto movedLane = [&](int i) { return out.limbMoved[i] ? -1 : 0; };
        const Mask moved{movedLane(0), movedLane(1), movedLane(2), movedLane(3)};
        out.upper = pick(moved, swingUpper * out.upper, out.upper);
        out.lower = pick(moved, swing * out.lower, out.lower);
        out.end = pick(moved, swing * out.end, out.end);
    }
    out.end = gatherRotations([&](int i) {
        const Quat end = lane(out.end, i);
        if (!out.valid[i] || !(wr[i] > 0)) return end;
        const Quat goal = glm::normalize(limbs.limb[i]->goal.rotation);
        return wr[i] >= 1 ? goal : math::slerp(end, goal, wr[i]);
    });
}

}  // namespace

void TwoBoneIK::solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal) {
    if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) return;
    Limb limb;
    limb.goal = goal;
    limb.pose.upperPosition = upper.position();
    limb.pose.lowerPosition = lower.position();
    limb.pose.endPosition = end.position();
    limb.pose.upperRotation = upper.rotation();
    limb.pose.lowerRotation = lower.rotation();
    limb.pose.endRotation = end.rotation();
    FourLimbs four;
    for (int i = 0; i < kLanes; ++i) four.limb[i] = &limb;
    four.count = 1;
    Solved s;
    solveRotations(four, s);
    if (!s.valid[0]) return;
    // World-space writes, parents first, so joints between the three are allowed.
    if (s.limbMoved[0]) {
        upper.setRotation(lane(s.upper, 0));
        lower.setRotation(lane(s.lower, 0));
    }
    end.setRotation(lane(s.end, 0));
}

void TwoBoneIK::solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal,
                      const LimbPose& pose) {
    Limb limb;
    limb.upper = &upper;
    limb.lower = &lower;
    limb.end = &end;
    limb.goal = goal;
    limb.pose = pose;
    solve(std::span<const Limb>(&limb, 1));
}

void TwoBoneIK::solve(std::span<const Limb> limbs) {
    for (size_t first = 0; first < limbs.size(); first += kLanes) {
        FourLimbs four;
        four.count = int(std::min<size_t>(kLanes, limbs.size() - first));
        for (int i = 0; i < kLanes; ++i) four.limb[i] = &limbs[first + size_t(i < four.count ? i : 0)];
        Solved s;
        solveRotations(four, s);
        // Local writes: no world matrix of a limb is rebuilt on the way.
        const Q4 upperLocal = inverse(s.parent) * s.upper;
        const Q4 lowerLocal = inverse(s.upper) * s.lower;
        const Q4 endLocal = inverse(s.lower) * s.end;
        for (int i = 0; i < four.count; ++i) {
            if (!s.valid[i]) continue;
            const Limb& limb = *four.limb[i];
            if (s.limbMoved[i]) {
                limb.upper->setLocalRotation(lane(upperLocal, i));
                limb.lower->setLocalRotation(lane(lowerLocal, i));
            }
            limb.end->setLocalRotation(lane(endLocal, i));
        }
    }
}

}  // namespace engine
