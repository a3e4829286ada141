/*
 * Setters that refuse bad values, return early when the value is already set, so that no needless
 * shape change is reported, and otherwise store it and report it.
 */
#include "engine/physics/CapsuleCollider.h"

#include <cmath>

namespace engine {

void CapsuleCollider::setCenter(const Vec3& center) {
    if (!math::isFinite(center)) return refuse("center", "must be finite");
    if (center == center_) return;
    center_ = center;
    shapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(radius > 0) || !std::isfinite(radius)) return refuse("radius", "must be finite and above 0");
    if (radius == radius_) return;
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    // 0 passes here, unlike for the radius.
    if (!(height >= 0) || !std::isfinite(height)) return refuse("height", "must be finite and 0 or more");
    if (height == height_) return;
    height_ = height;
    shapeChanged();
}

void CapsuleCollider::setDirection(Direction direction) {
    if (direction == direction_) return;
    direction_ = direction;
    shapeChanged();
}

}  // namespace engine
