#pragma once

#include <array>

#include "engine/core/Math.h"
#include "engine/render/Aabb.h"

namespace engine {

// The six planes of a camera's view volume, normals pointing inwards: a point p is
// inside plane (n, d) when dot(n, p) + d >= 0. Order: left, right, bottom, top, near, far.
struct Frustum {
    enum Side { Left, Right, Bottom, Top, Near, Far };
    enum class Result { Outside, Intersects, Inside };

    std::array<Vec4, 6> planes{};  // xyz: unit normal, w: distance

    // Planes of a clip-space matrix (projection * view) whose depth range is -1..1.
    // Planes are normalised; a degenerate plane (zero normal) is kept as "everything inside".
    static Frustum fromMatrix(const Mat4& viewProjection);

    // The plane-against-box test: Outside when the box lies wholly behind one plane,
    // Inside when it lies in front of all six, Intersects otherwise (a box touching a
    // plane counts as intersecting). An empty box is Outside.
    Result classify(const Aabb& box) const;
    // True unless classify() is Outside: the box touches or lies inside the volume.
    bool intersects(const Aabb& box) const;
    bool contains(const Vec3& point) const;
};

}  // namespace engine
