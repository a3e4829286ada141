/*
 * Collects a frame's quads in drawing order and replays them on a canvas. Glyph quads arrive with
 * atlas pixels in their uv and must go through finishGlyphs() exactly once before drawTo(); a
 * second pass would scale uv that is already scaled.
 */
#include "engine/ui/UiDrawList.h"

#include <algorithm>

#include "engine/render/RenderSystem.h"

namespace engine {

void UiDrawList::add(const UiQuad& q) {
    if (q.rect.z <= 0 || q.rect.w <= 0 || q.color.a <= 0) return;
    quads_.push_back(q);
}

void UiDrawList::addClipped(UiQuad q, const Vec4& clip) {
    const float x0 = std::max(q.rect.x, clip.x), y0 = std::max(q.rect.y, clip.y);
    const float x1 = std::min(q.rect.x + q.rect.z, clip.x + clip.z);
    const float y1 = std::min(q.rect.y + q.rect.w, clip.y + clip.w);
    if (x1 <= x0 || y1 <= y0 || q.rect.z <= 0 || q.rect.w <= 0) return;
    // The uv change per pixel: a quad 100 px wide with u from 0 to 1, clipped to pixels 25 to 75,
    // keeps u 0.25 to 0.75.
    const float du = (q.uv.z - q.uv.x) / q.rect.z, dv = (q.uv.w - q.uv.y) / q.rect.w;
    const Vec4 uv(q.uv.x + (x0 - q.rect.x) * du, q.uv.y + (y0 - q.rect.y) * dv,
                  q.uv.x + (x1 - q.rect.x) * du, q.uv.y + (y1 - q.rect.y) * dv);
    q.rect = Vec4(x0, y0, x1 - x0, y1 - y0);
    q.uv = uv;
    add(q);
}

void UiDrawList::append(const UiDrawList& other) {
    quads_.insert(quads_.end(), other.quads_.begin(), other.quads_.end());
}

void UiDrawList::finishGlyphs(const std::vector<size_t>& indices, const Texture* atlas, float width,
                              float height) {
    for (size_t i : indices) {
        UiQuad& q = quads_[i];
        // A glyph 16 px high, 32 px from the top of a 256 px atlas, gets v from 0.8125 to 0.875.
        const Vec4 a = q.uv;
        q.texture = atlas;
        // Atlas rows are stored top first; uv has v up.
        q.uv = Vec4(a.x / width, 1 - (a.y + a.w) / height, (a.x + a.z) / width, 1 - a.y / height);
    }
}

void UiDrawList::drawTo(OverlayCanvas& canvas) const {
    for (const UiQuad& q : quads_) canvas.drawQuad(q.rect, q.color, q.texture, q.uv);
}

}  // namespace engine
