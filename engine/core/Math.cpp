/*
 * Computes rotations, angles, interpolation and smoothing from the arguments alone; what smoothing
 * carries from step to step is the `velocity` its callers keep. normalizeSafe guards directions,
 * angle and fromToRotation drive the vector turns, and repeat folds values for the angle functions
 * and the hue. Angles go in and out in degrees, except the turn limit of the vector rotateTowards,
 * which is in radians. Tests written as !(x > limit) send NaN down the same branch as input that
 * is too small.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::math {

Quat angleAxis(float degrees, const Vec3& axis) {
    // glm needs a unit axis, so one of another length is normalised first; a zero axis turns about
    // up instead.
    const Vec3 a = normalizeSafe(axis, kUp);
    return glm::angleAxis(degrees * kDeg2Rad, a);
}

Quat euler(float x, float y, float z) {
    return angleAxis(y, kUp) * angleAxis(x, kRight) * angleAxis(z, kForward);
}

static float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    // Values like -0.0000001 round to 360 above; fold them back to 0.
    if (d >= 359.99997f) d = 0.0f;
    return d;
}

Vec3 eulerAngles(const Quat& qIn) {
    const Quat q = glm::normalize(qIn);
    const Mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    auto at = [&](int row, int col) { return m[col][row]; };
    // For the product euler() builds, row 1, column 2 holds -sin(x). Rounding can push it just
    // past 1, where asin gives NaN, hence the clamp.
    const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
    // asin reaches only -90..90, so some input reads back as an equal rotation with other numbers:
    // euler(100, 0, 0) becomes about (80, 180, 180).
    float x = std::asin(sx);
    float y, z;
    // The other two angles come from terms that share the factor cos(x); near 90 degrees it
    // vanishes and atan2 would see little but noise.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: the z turn folds into y.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    const float len = glm::length(forwardIn);
    if (!(len > kEpsilon)) return identity();
    const Vec3 f = forwardIn / len;
    Vec3 up = normalizeSafe(upIn, kUp);
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-5f) {
        // forward parallel to up: any perpendicular up will do, prefer world Z then X.
        up = std::abs(f.z) < 0.9f ? kForward : kRight;
        r = glm::cross(up, f);
    }
    r = glm::normalize(r);
    // Rebuilt from f and r, so the three columns are perpendicular even when the given up was not.
    const Vec3 u = glm::cross(f, r);
    Mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    const Vec3 a = normalizeSafe(from);
    const Vec3 b = normalizeSafe(to);
    if (glm::length(a) < 0.5f || glm::length(b) < 0.5f) return identity();
    const float d = glm::dot(a, b);
    if (d > 0.999999f) return identity();
    // Opposite directions have no usable cross product, so a half turn about a perpendicular axis
    // is built directly; when `a` lies along X, the cross with X vanishes and Y serves.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(kRight, a);
        if (glm::length(axis) < 1e-4f) axis = glm::cross(kUp, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    // 1 + cos(A) is to sin(A) as cos(A/2) is to sin(A/2), so normalising gives the quaternion
    // without trigonometry. At 90 degrees (1, 1) becomes (0.707, 0.707).
    const Vec3 c = glm::cross(a, b);
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

float angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // acos is noisy near 1, so rotations closer than about 0.16 degrees count as equal, and
    // rotateTowards then jumps to its target.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

float angle(const Vec3& a, const Vec3& b) {
    const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

// The axis decides only the sign; the size is the full angle between the vectors. Forward to right
// about up is +90, since Z x X = Y.
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float a = angle(from, to);
    return glm::dot(glm::cross(from, to), axis) < 0 ? -a : a;
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    // The ends need no trigonometry (full IK weights, finished blends).
    if (!(t > 0.0f)) return a;
    if (t >= 1.0f) return b;
    return glm::slerp(a, b, t);
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    // Negating b keeps its rotation but brings it to the near side, so the blend takes the short
    // way.
    const Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t,
                               a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

Vec3 slerp(const Vec3& a, const Vec3& b, float t) {
    t = clamp01(t);
    const float la = glm::length(a), lb = glm::length(b);
    // A vector too short to have a direction gets a straight blend. Otherwise direction and length
    // blend apart: (2, 0, 0) to (0, 0, 4) at 0.5 has length 3, at 45 degrees.
    if (la < kEpsilon || lb < kEpsilon) return a + (b - a) * t;
    const Quat r = fromToRotation(a, b);
    const Quat part = glm::slerp(identity(), r, t);
    return (part * (a / la)) * (la + (lb - la) * t);
}

Vec3 lerp(const Vec3& v, const Vec3& t, float f) { return v + (t - v) * clamp01(f); }

float inverseLerp(float a, float b, float x) {
    if (a == b) return 0.0f;
    return clamp01((x - a) / (b - a));
}

Vec3 moveTowards(const Vec3& v, const Vec3& t, float d) {
    const Vec3 delta = t - v;
    const float dist = glm::length(delta);
    if (dist <= d || dist == 0.0f) return t;
    return v + delta / dist * d;
}

float deltaAngle(float v, float t) {
    // One turn is folded out first: 350 to 10 gives -340, then 20; 10 to 350 gives 340, then -20.
    float d = repeat(t - v, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float moveTowardsAngle(float v, float t, float d) {
    const float delta = deltaAngle(v, t);
    if (-d < delta && delta < d) return t;
    // A partial step is not wrapped: 350 toward 10 by 15 gives 365.
    return moveTowards(v, v + delta, d);
}

float lerpAngle(float v, float t, float f) { return v + deltaAngle(v, t) * clamp01(f); }

float smoothStep(float a, float b, float t) {
    t = clamp01(t);
    const float h = 3.0f * t * t - 2.0f * t * t * t;
    return b * h + a * (1.0f - h);
}

Quat rotateTowards(const Quat& v, const Quat& t, float degrees) {
    const float a = angle(v, t);
    if (a == 0.0f || a < degrees) return t;
    return glm::slerp(v, t, std::min(1.0f, degrees / a));
}

Vec3 rotateTowards(const Vec3& v, const Vec3& t, float radians, float maxLength) {
    const float lv = glm::length(v), lt = glm::length(t);
    if (lv < kEpsilon || lt < kEpsilon) return moveTowards(v, t, maxLength);
    const float a = angle(v, t) * kDeg2Rad;
    const float len = moveTowards(lv, lt, maxLength);
    // Turn and length are limited separately, so the target's direction can be reached before its
    // length.
    if (a <= radians || a == 0.0f) return t / lt * len;
    const Quat r = fromToRotation(v, t);
    const Quat part = glm::slerp(identity(), r, radians / a);
    return (part * (v / lv)) * len;
}

float repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    // floor rounds down, so negatives wrap upward: repeat(-30, 360) is 330. Rounding can yield
    // `length` itself, so callers must accept that end.
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    // Mirrors the second half of the double length: with length 3, t = 4 gives 3 - |4 - 3| = 2.
    return length - std::abs(t - length);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
    if (!(dt > 0.0f)) return current;
    if (!(smoothTime > 0.0f)) {
        velocity = 0.0f;
        return target;
    }
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x), the spring's decay over this step; it stays below 1 for positive x,
    // however long dt is.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    // Capping the distance the spring sees limits its speed; the goal then lies nearer than the
    // real target.
    change = clamp(change, -maxChange, maxChange);
    const float goal = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = goal + (change + temp) * e;
    // Never overshoot the target.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        // `out` already equals the target, so the stored velocity becomes 0.
        velocity = (out - original) / dt;
    }
    return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float dt, float maxSpeed) {
    if (!(dt > 0.0f)) return current;
    if (!(smoothTime > 0.0f)) {
        velocity = Vec3(0);
        return target;
    }
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    const Vec3 original = target;
    const float maxChange = maxSpeed * smoothTime;
    const float len = glm::length(change);
    if (len > maxChange) change = change / len * maxChange;
    const Vec3 goal = current - change;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    Vec3 out = goal + (change + temp) * e;
    // The target is passed when the way to it and the way on from it to `out` point the same way.
    if (glm::dot(original - current, out - original) > 0.0f) {
        out = original;
        velocity = (out - original) / dt;
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt,
                      float maxSpeed) {
    // Uses the equal angle nearest to `current`: from 350, a target of 10 becomes 370, and the
    // result may pass 360.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, dt, maxSpeed);
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& normal) {
    // Dividing by the squared length lets the normal have a length other than 1.
    const float n2 = glm::dot(normal, normal);
    if (n2 < 1e-15f) return v;
    return v - normal * (glm::dot(v, normal) / n2);
}

Vec3 normalizeSafe(const Vec3& v, const Vec3& fallback) {
    const float len = glm::length(v);
    // The second test also rejects finite vectors whose squared length overflows.
    if (!(len > 1e-9f) || !std::isfinite(len)) return fallback;
    return v / len;
}

bool isFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns applies the scale before the rotation, along the object's own axes.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

Vec3 hsvToRgb(float h, float s, float v) {
    h = repeat(h, 1.0f) * 6.0f;
    // repeat may return 1, making h 6, which the modulo sends back to sector 0. A hue of 0.25
    // gives 1.5: sector 1, f = 0.5, so (0.5, 1, 0) at full s and v.
    const int i = static_cast<int>(std::floor(h)) % 6;
    const float f = h - std::floor(h);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

}  // namespace engine::math
