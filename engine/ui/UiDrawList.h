#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;
class OverlayCanvas;

// One screen rectangle of the UI: pixels, origin bottom-left; `uv` is the part of the
// texture shown (u0, v0, u1, v1 with v up); no texture draws plain colour.
struct UiQuad {
    Vec4 rect{0};
    Vec4 color{1};
    const Texture* texture = nullptr;
    Vec4 uv{0, 0, 1, 1};
};

// What the UI draws in one frame, back to front. Textures must outlive the drawing.
class UiDrawList {
public:
    void clear() { quads_.clear(); }
    void add(const UiQuad& q);
    // Keeps only the part of `q` inside `clip` (x, y, w, h), cutting its uv to match.
    void addClipped(UiQuad q, const Vec4& clip);
    const std::vector<UiQuad>& quads() const { return quads_; }
    void append(const UiDrawList& other);
    void drawTo(OverlayCanvas& canvas) const;
    // Gives the quads at `indices`, whose uv holds atlas pixels (x, y from the top, w, h),
    // the atlas texture and uv for an atlas of width x height pixels.
    void finishGlyphs(const std::vector<size_t>& indices, const Texture* atlas, float width, float height);

private:
    std::vector<UiQuad> quads_;
};

}  // namespace engine
