/*
 * Turns placement requests into anchors and offsets, tests points against the laid-out rectangle,
 * and registers the widget with the world's UiSystem while it is enabled.
 */
#include "engine/ui/Widget.h"

#include "engine/core/World.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void UiDrawContext::addGlyph(const Vec4& rect, const Vec4& color, const Vec4& atlasRect) {
    const size_t before = list.quads().size();
    list.add(UiQuad{rect, color, nullptr, atlasRect});
    // The list may take no quad; an index noted then would point at nothing or at some later quad.
    if (list.quads().size() > before) glyphQuads->push_back(before);
}

void Widget::place(Anchor anchor, Vec2 position, Vec2 size) {
    static constexpr Vec2 kPoints[] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f},
                                       {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    const Vec2 a = kPoints[int(anchor)];
    // Anchor and matching box point coincide: TopRight with position (-10, -10) and size (100, 40)
    // gives offsets (-110, -50) to (-10, -10).
    anchorMin = anchorMax = a;
    offsetMin = position - a * size;
    offsetMax = offsetMin + size;
}

void Widget::stretch(float left, float bottom, float right, float top) {
    anchorMin = Vec2(0);
    anchorMax = Vec2(1);
    offsetMin = Vec2(left, bottom);
    offsetMax = Vec2(-right, -top);
}

bool Widget::contains(Vec2 p) const {
    // Half-open, so touching widgets do not both claim their common edge.
    return p.x >= rect_.x && p.y >= rect_.y && p.x < rect_.x + rect_.z && p.y < rect_.y + rect_.w;
}

void Widget::onEnable() {
    ui_ = world().system<UiSystem>();
    if (ui_ != nullptr) ui_->add(*this);
    becameShown();
}

void Widget::onDisable() {
    becameHidden();
    if (ui_ != nullptr) ui_->remove(*this);
}

}  // namespace engine
