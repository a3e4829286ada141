#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

// The marker lines collected for the next drawn frame (render system side of Gizmos).
class GizmoLines {
public:
    struct Line {
        Vec3 a, b;
        Vec4 color;
    };
    static void add(const Vec3& a, const Vec3& b, const Vec4& color);
    // Hands over the lines collected so far and starts a new list.
    static std::vector<Line> take();
    static void clear();
};

}  // namespace engine
