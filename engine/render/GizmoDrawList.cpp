/*
 * Holds the lines and solids queued for drawing in one process-wide pair of lists. Adders append,
 * the renderer reads by reference, and clearing empties both, so references to elements must not
 * be kept across an add or a clear. There is no locking.
 */
#include "engine/render/GizmoDrawList.h"

namespace engine {

namespace {
struct Lists {
    std::vector<GizmoDrawList::Line> lines;
    std::vector<GizmoDrawList::Solid> solids;
};
Lists& lists() {
    static Lists l;
    return l;
}
// A runaway marker loop cannot eat the memory.
constexpr size_t kMaxLines = 100000;
constexpr size_t kMaxSolids = 10000;
}  // namespace

void GizmoDrawList::addLine(const Vec3& a, const Vec3& b, const Vec4& color) {
    // At the limit further lines are dropped silently and the earlier ones stay.
    if (lists().lines.size() < kMaxLines) lists().lines.push_back({a, b, color});
}

void GizmoDrawList::addSolid(Shape shape, const Mat4& model, const Vec4& color) {
    if (lists().solids.size() < kMaxSolids) lists().solids.push_back({shape, model, color});
}

const std::vector<GizmoDrawList::Line>& GizmoDrawList::lines() { return lists().lines; }
const std::vector<GizmoDrawList::Solid>& GizmoDrawList::solids() { return lists().solids; }

void GizmoDrawList::clear() {
    lists().lines.clear();
    lists().solids.clear();
}

}  // namespace engine
