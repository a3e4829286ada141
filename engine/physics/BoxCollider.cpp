/*
 * Checks new box values, keeps the old ones on a refusal, and reports an accepted value through
 * shapeChanged() even when nothing differs.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::setCenter(const Vec3& center) {
    if (!math::isFinite(center)) return refuse("center", "must be finite");
    center_ = center;
    shapeChanged();
}

void BoxCollider::setSize(const Vec3& size) {
    if (!math::isFinite(size) || !(size.x > 0 && size.y > 0 && size.z > 0))
        return refuse("size", "every edge must be finite and above 0");
    size_ = size;
    shapeChanged();
}

}  // namespace engine
