/*
 * Turns one pointer's position over the widget into a stick value and publishes it as two virtual
 * axes. The first pointer to press becomes holder_, and others are ignored until it is released or
 * lost or the widget is hidden, which all end in reset().
 */
#include "engine/ui/Joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Joystick::pointerPressed(const Pointer& p) {
    if (holder_) return;  // one finger steers a stick
    holder_ = p.id;
    follow(p.position);
}

void Joystick::pointerMoved(const Pointer& p) {
    if (holder_ == p.id) follow(p.position);
}

void Joystick::pointerReleased(const Pointer& p, bool) {
    if (holder_ == p.id) reset();
}

void Joystick::pointerLost(int pointerId) {
    if (holder_ == pointerId) reset();
}

void Joystick::follow(Vec2 position) {
    const Vec4 r = screenRect();
    const float radius = std::min(r.z, r.w) / 2;
    Vec2 v(0);
    if (radius > 0) {
        v = (position - Vec2(r.x + r.z / 2, r.y + r.w / 2)) / radius;
        const float len = glm::length(v);
        if (!std::isfinite(len)) v = Vec2(0);
        else if (len > 1) v /= len;
        // Offsets inside the dead zone read 0, and those outside are not rescaled: with 0.1 the
        // value jumps from 0 to 0.1 at the edge.
        if (len < std::clamp(deadZone, 0.0f, 0.99f)) v = Vec2(0);
    }
    value_ = v;
    publish();
}

void Joystick::publish() {
    input().setVirtualAxis(horizontalAxis, value_.x);
    input().setVirtualAxis(verticalAxis, value_.y);
}

void Joystick::reset() {
    holder_.reset();
    value_ = Vec2(0);
    // Publishing the zeros matters: otherwise the axes would keep the last value set.
    publish();
}

void Joystick::draw(UiDrawContext& context) {
    if (ui() == nullptr) return;
    const Texture* disc = ui()->discTexture().get();
    const Vec4 r = screenRect();
    const float d = std::min(r.z, r.w);
    const Vec2 c(r.x + r.z / 2, r.y + r.w / 2);
    context.list.add(UiQuad{Vec4(c - Vec2(d / 2), d, d), color, disc});
    const float k = d * std::clamp(knobSize, 0.0f, 1.0f);
    // At full deflection the knob's centre lies on the base's rim, so half the knob reaches past
    // it.
    const Vec2 kc = c + value_ * (d / 2);
    context.list.add(UiQuad{Vec4(kc - Vec2(k / 2), k, k), knobColor, disc});
}

}  // namespace engine
