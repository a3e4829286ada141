#pragma once

// The world's conventions: left-handed, Y up, Z forward, X right; metres, degrees,
// seconds. Euler angles (x, y, z) rotate about Z first, then X, then Y. Quaternion
// products compose as "first the right operand": (a * b) * v == a * (b * v).

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-6f;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

inline Quat identity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees: z about Z first, then x about X, then y about Y.
Quat euler(float x, float y, float z);
inline Quat euler(const Vec3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }
// The angles that euler() turns back into `q`, each in [0, 360).
Vec3 eulerAngles(const Quat& q);

Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose Z axis points along `forward` and whose Y axis is as close to `up` as
// it can be. A zero forward gives the identity; a forward parallel to up picks another up.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
// Rotation that turns direction `from` onto direction `to` along the shortest arc.
Quat fromToRotation(const Vec3& from, const Vec3& to);
// Angle in degrees between two rotations, 0..180.
float angle(const Quat& a, const Quat& b);
// Angle in degrees between two vectors, 0..180; 0 when either is zero.
float angle(const Vec3& a, const Vec3& b);
// Signed angle in degrees from `from` to `to` about `axis` (positive is clockwise looking
// down the axis, as a left-handed turn about Y to the right is positive).
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

// Spherical and normalised interpolation, t limited to 0..1, along the shortest path.
Quat slerp(const Quat& a, const Quat& b, float t);
Quat lerp(const Quat& a, const Quat& b, float t);
Vec3 slerp(const Vec3& a, const Vec3& b, float t);

// Inline: every physics step of every vehicle calls these several times.
inline float clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline float clamp01(float x) { return clamp(x, 0.0f, 1.0f); }
// v + (t - v) * f with f limited to 0..1 ("eases toward t by f").
inline float lerp(float v, float t, float f) { return v + (t - v) * clamp01(f); }
Vec3 lerp(const Vec3& v, const Vec3& t, float f);
inline float lerpUnclamped(float v, float t, float f) { return v + (t - v) * f; }
float inverseLerp(float a, float b, float x);
inline float sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }  // 1 for x >= 0, else -1
// t when within d, else one step of d toward t ("moves toward t by at most d").
inline float moveTowards(float v, float t, float d) {
    if (std::abs(t - v) <= d) return t;
    return v + sign(t - v) * d;
}
Vec3 moveTowards(const Vec3& v, const Vec3& t, float d);
// Like moveTowards, but along the shortest way round the circle of degrees.
float moveTowardsAngle(float v, float t, float d);
// Shortest difference t - v in degrees, in (-180, 180].
float deltaAngle(float v, float t);
float lerpAngle(float v, float t, float f);
// b*h + a*(1 - h), t limited to 0..1, h = 3t^2 - 2t^3.
float smoothStep(float a, float b, float t);
// Turns toward `t` by at most `degrees`: the target itself when closer than that.
Quat rotateTowards(const Quat& v, const Quat& t, float degrees);
// Turns direction v toward t by at most `radians` and changes its length by at most `maxLength`.
Vec3 rotateTowards(const Vec3& v, const Vec3& t, float radians, float maxLength);
float repeat(float t, float length);
float pingPong(float t, float length);

// Critical smoothing: a critically damped spring reaching `target` in about `smoothTime`
// seconds. `velocity` is the caller's state. A smoothing time of 0 (or less) snaps to the
// target with zero velocity rather than dividing by zero; dt <= 0 leaves everything as is.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = 1e30f);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float dt, float maxSpeed = 1e30f);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt,
                      float maxSpeed = 1e30f);

Vec3 projectOnPlane(const Vec3& v, const Vec3& normal);
Vec3 normalizeSafe(const Vec3& v, const Vec3& fallback = Vec3(0));
bool isFinite(const Vec3& v);
bool isFinite(const Quat& q);

// Rigid transform helpers.
Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale);

// HSV (all 0..1) to RGB.
Vec3 hsvToRgb(float h, float s, float v);

}  // namespace math
}  // namespace engine
