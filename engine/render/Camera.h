#pragma once

#include <cmath>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/render/Frustum.h"
#include "engine/render/Texture.h"

namespace engine {

class Scene;

enum class CameraClear {
    SolidColor,  // colour and depth cleared to backgroundColor
    Depth,       // depth only: draws over what deeper cameras left
    Nothing,
};

// A ray in world space (direction has unit length).
struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 point(float distance) const { return origin + direction * distance; }
};

// A view into the scene from its object: looks along the object's forward axis (+Z),
// with the object's up as up. Enabled cameras draw in increasing depth into their
// viewport of the screen, or into their target texture. The main camera is the first
// enabled one tagged "MainCamera".
//
// The screen size is that of the window (or offscreen frame); in headless runs with no
// renderer it is Input::screenWidth/Height. Pixel coordinates have their origin at the
// bottom-left; viewport coordinates run 0..1 over the camera's rectangle.
class Camera : public Component {
public:
    // The first enabled camera tagged "MainCamera" in the scene, or nullptr.
    static Camera* main(const Scene& scene);

    bool orthographic() const { return orthographic_; }
    void setOrthographic(bool ortho) { orthographic_ = ortho; }
    // Vertical field of view in degrees, kept within 1..179 (infinities too; NaN leaves it
    // as it was).
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees);
    // Half the view's height in world units. A negative size draws the view turned by 180
    // degrees (the maps use it). A size within 1e-5 of 0 cannot make a projection: the
    // camera is then skipped (drawing and visibility) and that is logged once.
    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float size);
    // Clip distances in world units; near is at least 0.001 and far beyond near (a far
    // at or before near is moved to near + 0.01).
    float nearClip() const { return near_; }
    float farClip() const { return far_; }
    void setNearClip(float d);
    void setFarClip(float d);
    // Normalised viewport rectangle (x, y, width, height) within the screen or target;
    // kept within 0..1. A zero-area rectangle draws nothing.
    Vec4 rect() const { return rect_; }
    void setRect(const Vec4& rect);
    // Drawing order: lower first.
    float depth() const { return depth_; }
    void setDepth(float d) { if (std::isfinite(d)) depth_ = d; }
    // Layers this camera sees (bit i for layer i).
    uint32_t cullingMask() const { return cullingMask_; }
    void setCullingMask(uint32_t mask) { cullingMask_ = mask; }
    CameraClear clearFlags() const { return clear_; }
    void setClearFlags(CameraClear c) { clear_ = c; }
    Vec4 backgroundColor() const { return background_; }
    void setBackgroundColor(const Vec4& c) { background_ = c; }
    // Draw into a texture instead of the screen (nullptr: the screen).
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void setTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }

    // Size in pixels of what the camera draws (its rectangle of the screen or target).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    // False when the settings cannot make a projection (see orthographicSize).
    bool canProject() const;
    // World to view space: +Z ahead of the camera, +X right, +Y up.
    Mat4 worldToCameraMatrix() const;
    // View to clip space (depth -1..1).
    Mat4 projectionMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }
    // The planes of the view volume in world space.
    Frustum frustum() const;

    // Pixels (origin bottom-left of the screen) and z = distance along the view axis.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // x, y in 0..1 over the viewport, z as above.
    Vec3 worldToViewportPoint(const Vec3& world) const;
    // The world point at screen pixel (x, y) and distance z ahead of the camera.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    // The ray from the camera through a screen pixel (for picking objects).
    Ray screenPointToRay(const Vec2& screen) const;
    Ray viewportPointToRay(const Vec2& viewport) const;

    void onEnable() override;
    void onDisable() override;

private:
    Vec2 screenSize() const;
    bool orthographic_ = false;
    float fieldOfView_ = 60;
    float orthographicSize_ = 5;
    float near_ = 0.3f;
    float far_ = 1000;
    Vec4 rect_{0, 0, 1, 1};
    float depth_ = 0;
    uint32_t cullingMask_ = Layers::kAll;
    CameraClear clear_ = CameraClear::SolidColor;
    Vec4 background_{0.45f, 0.62f, 0.82f, 1};
    std::shared_ptr<RenderTexture> target_;
};

}  // namespace engine
