#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

// The editor markers collected for the next drawn frame, in world space: the render
// system's side of Gizmos. Cleared after every frame's render phase; the lists keep
// their memory, so a steady marker view allocates nothing per frame.
class GizmoDrawList {
public:
    struct Line {
        Vec3 a, b;
        Vec4 color;
    };
    enum class Shape { Box, Sphere };
    // A box of edge 1 or a sphere of diameter 1 at the origin, placed by `model`.
    struct Solid {
        Shape shape;
        Mat4 model;
        Vec4 color;
    };

    static void addLine(const Vec3& a, const Vec3& b, const Vec4& color);
    static void addSolid(Shape shape, const Mat4& model, const Vec4& color);
    static const std::vector<Line>& lines();
    static const std::vector<Solid>& solids();
    static bool empty() { return lines().empty() && solids().empty(); }
    static void clear();
};

}  // namespace engine
