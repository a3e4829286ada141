/*
 * Turns marker calls into world-space lines and solids for the draw list. A shared colour and
 * matrix apply to whatever is drawn after they are set; shapes already queued keep their old
 * values. Drawing does nothing while disabled, and results that are not finite are dropped before
 * they reach the list.
 */
#include "engine/render/Gizmos.h"

#include <cmath>

#include "engine/render/GizmoDrawList.h"

namespace engine {

namespace {
struct GizmoState {
    bool enabled = false;
    Vec4 color = Gizmos::kDefaultColor;
    Mat4 matrix{1};
};
GizmoState& state() {
    static GizmoState s;
    return s;
}
bool finite(const Mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}
// The resulting w is dropped without a division, so the matrix is taken to be affine.
Vec3 place(const Vec3& p) { return Vec3(state().matrix * Vec4(p, 1)); }
// A line in the matrix's frame.
void line(const Vec3& a, const Vec3& b) {
    const Vec3 wa = place(a), wb = place(b);
    if (math::isFinite(wa) && math::isFinite(wb)) GizmoDrawList::addLine(wa, wb, state().color);
}
void solid(GizmoDrawList::Shape shape, const Vec3& center, const Vec3& size) {
    if (!state().enabled) return;
    // Size and centre apply first and the shared matrix last, so solids land in the same frame as
    // lines.
    const Mat4 model = state().matrix * math::trs(center, Quat(1, 0, 0, 0), size);
    if (finite(model)) GizmoDrawList::addSolid(shape, model, state().color);
}
}  // namespace

bool Gizmos::enabled() { return state().enabled; }
void Gizmos::setEnabled(bool on) {
    state().enabled = on;
    // Switching either way restores the default colour and matrix, so set those after enabling.
    // Switching off also discards markers already queued.
    reset();
    if (!on) GizmoDrawList::clear();
}
void Gizmos::reset() {
    state().color = kDefaultColor;
    state().matrix = Mat4(1);
}
const Vec4& Gizmos::color() { return state().color; }
void Gizmos::setColor(const Vec4& rgba) { state().color = rgba; }
const Mat4& Gizmos::matrix() { return state().matrix; }
void Gizmos::setMatrix(const Mat4& m) { state().matrix = m; }

void Gizmos::drawLine(const Vec3& from, const Vec3& to) {
    if (state().enabled) line(from, to);
}

void Gizmos::drawRay(const Vec3& from, const Vec3& direction) {
    if (state().enabled) line(from, from + direction);
}

void Gizmos::drawWireSphere(const Vec3& c, float r) {
    if (!state().enabled || !std::isfinite(r)) return;
    constexpr int kSteps = 24;
    // Draws three circles, one around each axis. The modulo picks the two other axes: for axis 1
    // the cosine goes to z and the sine to x.
    for (int axis = 0; axis < 3; ++axis) {
        auto at = [&](int k) {
            const float a = float(k) / kSteps * 2 * math::kPi;
            Vec3 p(0);
            p[(axis + 1) % 3] = std::cos(a) * r;
            p[(axis + 2) % 3] = std::sin(a) * r;
            return c + p;
        };
        for (int i = 0; i < kSteps; ++i) line(at(i), at(i + 1));
    }
}

void Gizmos::drawWireCube(const Vec3& c, const Vec3& size) {
    if (!state().enabled) return;
    const Vec3 h = size * 0.5f;
    auto corner = [&](int i) { return c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z); };
    // Bits 0, 1 and 2 of a corner's number choose its side on x, y and z. Joining a corner only to
    // those with one more bit set draws each of the 12 edges once: corner 0 joins 1, 2 and 4, and
    // corner 7 starts none.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) line(corner(i), corner(i | bit));
}

void Gizmos::drawCube(const Vec3& center, const Vec3& size) { solid(GizmoDrawList::Shape::Box, center, size); }

void Gizmos::drawSphere(const Vec3& center, float radius) {
    // The unit sphere has diameter 1, so radius 3 needs a scale of 6.
    solid(GizmoDrawList::Shape::Sphere, center, Vec3(2 * radius));
}

}  // namespace engine
