#include "engine/render/Gizmos.h"

#include <cmath>

#include "engine/render/GizmoLines.h"

namespace engine {

namespace {
struct GizmoState {
    bool enabled = false;
    Vec4 color{1, 1, 0, 1};
};
GizmoState& state() {
    static GizmoState s;
    return s;
}
void line(const Vec3& a, const Vec3& b) {
    if (!state().enabled || !math::isFinite(a) || !math::isFinite(b)) return;
    GizmoLines::add(a, b, state().color);
}
}  // namespace

bool Gizmos::enabled() { return state().enabled; }
void Gizmos::setEnabled(bool on) {
    state().enabled = on;
    if (!on) GizmoLines::clear();
}
void Gizmos::setColor(const Vec4& rgba) { state().color = rgba; }
void Gizmos::drawLine(const Vec3& from, const Vec3& to) { line(from, to); }
void Gizmos::drawRay(const Vec3& from, const Vec3& direction) { line(from, from + direction); }

void Gizmos::drawWireSphere(const Vec3& c, float r) {
    if (!state().enabled || !std::isfinite(r)) return;
    constexpr int kSteps = 24;
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < kSteps; ++i) {
            auto at = [&](int k) {
                const float a = float(k) / kSteps * 2 * math::kPi;
                Vec3 p(0);
                p[(axis + 1) % 3] = std::cos(a) * r;
                p[(axis + 2) % 3] = std::sin(a) * r;
                return c + p;
            };
            line(at(i), at(i + 1));
        }
}

void Gizmos::drawWireCube(const Vec3& c, const Vec3& size) {
    if (!state().enabled) return;
    const Vec3 h = size * 0.5f;
    auto corner = [&](int i) { return c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z); };
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) line(corner(i), corner(i | bit));
}

}  // namespace engine
