#pragma once

#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box in world (or mesh) space. An empty box (no point added yet) has
// min > max; it intersects nothing and adding a point makes it that point.
struct Aabb {
    Vec3 min{1e30f};
    Vec3 max{-1e30f};

    static Aabb fromCenterExtents(const Vec3& center, const Vec3& extents) {
        return {center - extents, center + extents};
    }
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    Vec3 center() const { return (min + max) * 0.5f; }
    // Half the size on each axis.
    Vec3 extents() const { return (max - min) * 0.5f; }
    Vec3 size() const { return max - min; }
    // Non-finite points are ignored so that a bad vertex never poisons the box.
    void encapsulate(const Vec3& p);
    void encapsulate(const Aabb& other);
    bool contains(const Vec3& p) const;
    bool intersects(const Aabb& other) const;
    // The box around this box after `m` (an affine matrix); empty stays empty.
    Aabb transformed(const Mat4& m) const;
};

}  // namespace engine
