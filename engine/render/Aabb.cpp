/*
 * Grows, tests and transforms axis-aligned boxes. The inverted corners of an empty box let plain
 * min and max absorb the first point without a special case, while box-to-box tests and transforms
 * check for emptiness first.
 */
#include "engine/render/Aabb.h"

#include <cmath>

namespace engine {

void Aabb::encapsulate(const Vec3& p) {
    if (!math::isFinite(p)) return;
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Aabb::encapsulate(const Aabb& other) {
    // A box inverted on just one axis has ordinary corners on the others, which would stretch this
    // one.
    if (other.empty()) return;
    min = glm::min(min, other.min);
    max = glm::max(max, other.max);
}

bool Aabb::contains(const Vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

bool Aabb::intersects(const Aabb& o) const {
    if (empty() || o.empty()) return false;
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
}

Aabb Aabb::transformed(const Mat4& m) const {
    if (empty()) return *this;
    // Centre and extents through the matrix: the extents by the absolute linear part.
    const Vec3 c = Vec3(m * Vec4(center(), 1));
    const Vec3 e = extents();
    const Mat3 l(m);
    // Absolute values make each term push outwards: extents (2, 1, 1) turned 90 degrees about z
    // become (1, 2, 1).
    const Vec3 ne(std::abs(l[0][0]) * e.x + std::abs(l[1][0]) * e.y + std::abs(l[2][0]) * e.z,
                  std::abs(l[0][1]) * e.x + std::abs(l[1][1]) * e.y + std::abs(l[2][1]) * e.z,
                  std::abs(l[0][2]) * e.x + std::abs(l[1][2]) * e.y + std::abs(l[2][2]) * e.z);
    Aabb out{c - ne, c + ne};
    if (!math::isFinite(out.min) || !math::isFinite(out.max)) return Aabb{};
    return out;
}

}  // namespace engine
