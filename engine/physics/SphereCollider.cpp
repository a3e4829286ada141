/*
 * Checks and stores a sphere's centre and radius; a refused value returns before shapeChanged,
 * leaving both the field and the shape alone.
 */
#include "engine/physics/SphereCollider.h"

#include <cmath>

namespace engine {

void SphereCollider::setCenter(const Vec3& center) {
    if (!math::isFinite(center)) return refuse("center", "must be finite");
    center_ = center;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    if (!(radius > 0) || !std::isfinite(radius)) return refuse("radius", "must be finite and above 0");
    radius_ = radius;
    shapeChanged();
}

}  // namespace engine
