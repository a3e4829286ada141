/*
 * Turns a camera's settings and transform into matrices, and converts points between world,
 * viewport and screen pixels. Nothing is cached: each query rebuilds its matrices from the current
 * transform, clip distances, rectangle and screen size, so setters need no refresh call. World
 * points go through view and projection to the viewport and then the rectangle, and picking runs
 * the same path backwards. Enabling and disabling add and remove the camera in its scene's
 * registry, which is where the main camera is looked up.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
constexpr float kMinOrthoSize = 1e-5f;
}

Camera* Camera::main(const Scene& scene) {
    if (RenderRegistry* reg = RenderRegistry::find(scene))
        for (Camera* c : reg->cameras())
            if (c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::setFieldOfView(float degrees) {
    // NaN needs its own test because clamp compares false on both sides and would pass it through.
    if (!std::isnan(degrees)) fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::setOrthographicSize(float size) {
    if (std::isfinite(size)) orthographicSize_ = size;
}

void Camera::setNearClip(float d) {
    if (!std::isfinite(d)) return;
    near_ = std::max(d, 0.001f);
    // Raising near pushes far ahead of it: near 10 with far 5 leaves far at 10.01. The projections
    // divide by far - near, so the two must differ.
    if (far_ <= near_) far_ = near_ + 0.01f;
}

void Camera::setFarClip(float d) {
    if (!std::isfinite(d)) return;
    far_ = d <= near_ ? near_ + 0.01f : d;
}

void Camera::setRect(const Vec4& r) {
    if (!math::isFinite(Vec3(r)) || !std::isfinite(r.w)) return;
    const float x = math::clamp01(r.x), y = math::clamp01(r.y);
    // Width and height are cut to what is left beyond the corner: x 0.75 with width 0.5 keeps a
    // width of 0.25.
    rect_ = Vec4(x, y, std::clamp(r.z, 0.0f, 1 - x), std::clamp(r.w, 0.0f, 1 - y));
}

Vec2 Camera::screenSize() const {
    // The target texture decides the size first, then a render system that has a width, then the
    // input's screen size, raised to at least 1.
    if (target_) return Vec2(float(target_->width()), float(target_->height()));
    if (auto* rs = world().system<RenderSystem>(); rs != nullptr && rs->width() > 0)
        return Vec2(float(rs->width()), float(rs->height()));
    return Vec2(float(std::max(1, world().input().screenWidth())), float(std::max(1, world().input().screenHeight())));
}

int Camera::pixelWidth() const { return int(std::lround(screenSize().x * rect_.z)); }
int Camera::pixelHeight() const { return int(std::lround(screenSize().y * rect_.w)); }

float Camera::aspect() const {
    const Vec2 s = screenSize();
    const float w = s.x * rect_.z, h = s.y * rect_.w;
    return h > 0 && w > 0 ? w / h : 1.0f;
}

bool Camera::canProject() const {
    if (orthographic_ && std::abs(orthographicSize_) < kMinOrthoSize) {
        // The key holds the object index, so each such camera gets its own message rather than
        // sharing one.
        Log::once("camera-ortho-size:" + std::to_string(id().index),
                  "camera '" + gameObject().name() +
                      "': orthographic size is too close to 0 to make a projection; the camera is skipped");
        return false;
    }
    return rect_.z > 0 && rect_.w > 0;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Scale is fixed at 1 so that a scaled object does not stretch the view or change its depths.
    return glm::inverse(math::trs(t.position(), t.rotation(), Vec3(1)));
}

Mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic_) {
        // A negative size swaps both axes' ends: the picture turned by 180 degrees.
        const float s = std::abs(orthographicSize_) < kMinOrthoSize ? kMinOrthoSize : orthographicSize_;
        return glm::orthoLH_NO(-s * a, s * a, -s, s, near_, far_);
    }
    return glm::perspectiveLH_NO(fieldOfView_ * math::kDeg2Rad, a, near_, far_);
}

Frustum Camera::frustum() const { return Frustum::fromMatrix(viewProjectionMatrix()); }

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    const Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
    const Vec4 clip = projectionMatrix() * view;
    // In perspective, clip w is the distance ahead, so a point level with the camera cannot be
    // divided; it reports the viewport's centre. Points behind still get x and y, and callers tell
    // them by a negative z.
    if (std::abs(clip.w) < 1e-12f) return Vec3(0.5f, 0.5f, view.z);
    const Vec3 ndc = Vec3(clip) / clip.w;
    return Vec3(ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Vec3 vp = worldToViewportPoint(world);
    const Vec2 s = screenSize();
    return Vec3((rect_.x + vp.x * rect_.z) * s.x, (rect_.y + vp.y * rect_.w) * s.y, vp.z);
}

Ray Camera::viewportPointToRay(const Vec2& viewport) const {
    const Mat4 inv = glm::inverse(viewProjectionMatrix());
    const Vec2 ndc = viewport * 2.0f - 1.0f;
    // Unprojects the same viewport position on the near plane (depth -1) and the far plane (depth
    // 1); the ray starts on the near plane and runs towards the far one.
    Vec4 a = inv * Vec4(ndc, -1, 1);
    Vec4 b = inv * Vec4(ndc, 1, 1);
    Ray ray;
    if (std::abs(a.w) < 1e-12f || std::abs(b.w) < 1e-12f) {
        ray.origin = transform().position();
        ray.direction = transform().forward();
        return ray;
    }
    const Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
    ray.origin = pa;
    ray.direction = math::normalizeSafe(pb - pa, transform().forward());
    return ray;
}

Ray Camera::screenPointToRay(const Vec2& screen) const {
    const Vec2 s = screenSize();
    const float w = std::max(1e-6f, rect_.z * s.x), h = std::max(1e-6f, rect_.w * s.y);
    // Removes the rectangle's offset, then its size: on a 1920 wide screen with x 0.5 and width
    // 0.5, pixel 1440 gives (1440 - 960) / 960 = 0.5.
    return viewportPointToRay(Vec2((screen.x - rect_.x * s.x) / w, (screen.y - rect_.y * s.y) / h));
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    const Ray r = screenPointToRay(Vec2(screen));
    const Vec3 forward = transform().forward();
    // z is the distance along the view axis, not along the ray.
    if (orthographic_) return r.origin + forward * (screen.z - near_);
    // The cosine between ray and view axis: at 0.5, a depth of 10 lies 20 units along the ray. The
    // floor below avoids a division by zero.
    const float along = glm::dot(r.direction, forward);
    return transform().position() + r.direction * (screen.z / std::max(along, 1e-6f));
}

void Camera::onEnable() { RenderRegistry::of(scene()).add(*this); }
void Camera::onDisable() { RenderRegistry::of(scene()).remove(*this); }

}  // namespace engine
