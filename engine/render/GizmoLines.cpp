#include "engine/render/GizmoLines.h"

namespace engine {

namespace {
std::vector<GizmoLines::Line>& lines() {
    static std::vector<GizmoLines::Line> list;
    return list;
}
constexpr size_t kMaxLines = 100000;  // a runaway marker loop cannot eat the memory
}  // namespace

void GizmoLines::add(const Vec3& a, const Vec3& b, const Vec4& color) {
    if (lines().size() < kMaxLines) lines().push_back({a, b, color});
}

std::vector<GizmoLines::Line> GizmoLines::take() {
    std::vector<Line> out;
    out.swap(lines());
    return out;
}

void GizmoLines::clear() { lines().clear(); }

}  // namespace engine
