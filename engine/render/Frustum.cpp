/*
 * Extracts the six planes of a view volume from a clip matrix and tests boxes and points against
 * them. Both tests read signed distances, which relies on the normals pointing inwards. A box
 * outside the volume near a corner may still count as intersecting, since no single plane rejects
 * it.
 */
#include "engine/render/Frustum.h"

#include <cmath>

namespace engine {

Frustum Frustum::fromMatrix(const Mat4& m) {
    // Rows of the clip matrix (glm is column-major: m[column][row]).
    auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    // A visible point has -w <= x, so w + x >= 0: the last row plus the x row. The other sides
    // follow alike.
    f.planes[Left] = r3 + r0;
    f.planes[Right] = r3 - r0;
    f.planes[Bottom] = r3 + r1;
    f.planes[Top] = r3 - r1;
    f.planes[Near] = r3 + r2;
    f.planes[Far] = r3 - r2;
    for (Vec4& p : f.planes) {
        const float len = glm::length(Vec3(p));
        if (len > 1e-12f && std::isfinite(len))
            p /= len;
        else
            p = Vec4(0, 0, 0, 1);  // a plane that rejects nothing
    }
    return f;
}

Frustum::Result Frustum::classify(const Aabb& box) const {
    if (box.empty()) return Result::Outside;
    const Vec3 c = box.center();
    const Vec3 e = box.extents();
    bool inside = true;
    for (const Vec4& p : planes) {
        const float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
        // The box's reach along the normal: with normal (1, 0, 0), extents (2, 1, 1) and d = -1, d
        // + r = 1 and d - r = -3, so it straddles.
        const float r = std::abs(p.x) * e.x + std::abs(p.y) * e.y + std::abs(p.z) * e.z;
        if (d + r < 0) return Result::Outside;
        if (d - r < 0) inside = false;
    }
    return inside ? Result::Inside : Result::Intersects;
}

bool Frustum::intersects(const Aabb& box) const { return classify(box) != Result::Outside; }

bool Frustum::contains(const Vec3& point) const {
    for (const Vec4& p : planes)
        if (p.x * point.x + p.y * point.y + p.z * point.z + p.w < 0) return false;
    return true;
}

}  // namespace engine
