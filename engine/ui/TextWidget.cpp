/*
 * Lays out the widget's text and queues one quad per visible glyph. draw() gets its lines from
 * block(), which keeps the last layout until an input differs, then aligns them in the widget's
 * rectangle. Screen y points up, so lines step down by subtraction.
 */
#include "engine/ui/TextWidget.h"

#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

const TextBlock& TextWidget::block(const Font& font, float scale) {
    // Sizes are whole pixels, at least 1: 24 at scale 0.7 is 16.8 and becomes 17.
    const float px = std::max(1.0f, std::round(fontSize * scale));
    // Without wrapping the width counts as 0, so resizing the widget keeps the cached layout.
    const float width = wrap ? screenRect().z : 0;
    if (cachedFont_ != &font || cachedText_ != text_ || cachedSize_ != px || cachedWidth_ != width ||
        cachedWrap_ != wrap || cachedDirection_ != direction) {
        block_ = TextLayout::layout(font, text_, px, width, direction);
        cachedFont_ = &font;
        cachedText_ = text_;
        cachedSize_ = px;
        cachedWidth_ = width;
        cachedWrap_ = wrap;
        cachedDirection_ = direction;
    }
    return block_;
}

void TextWidget::draw(UiDrawContext& context) {
    if (context.font == nullptr || text_.empty() || !std::isfinite(fontSize) || fontSize <= 0) return;
    const Font& font = *context.font;
    const TextBlock& b = block(font, context.scale);
    // Valid only after block(), which sets it to a whole number.
    const int px = int(cachedSize_);
    const Vec4 r = screenRect();
    float top = r.y + r.w;
    // For y 100, height 40 and a 20 px block, the top is 130, leaving 10 px on both sides.
    if (verticalAlign == TextVerticalAlign::Middle) top = r.y + (r.w + b.height()) / 2;
    if (verticalAlign == TextVerticalAlign::Bottom) top = r.y + b.height();
    for (size_t i = 0; i < b.lines.size(); ++i) {
        const ShapedLine& line = b.lines[i];
        TextAlign a = align;
        if (a == TextAlign::Natural) a = line.rightToLeft ? TextAlign::Right : TextAlign::Left;
        float x = r.x;
        if (a == TextAlign::Center) x = r.x + (r.z - line.width) / 2;
        if (a == TextAlign::Right) x = r.x + r.z - line.width;
        const float baseline = std::round(top - b.ascent - b.lineHeight * float(i));
        x = std::round(x);
        for (const ShapedGlyph& g : line.glyphs) {
            const GlyphAtlas::Entry e = context.atlas.glyph(font, g.glyph, px);
            // Later glyphs keep their places, as `g.x` already includes this one's advance.
            if (e.width == 0) continue;
            const Vec4 quad(std::round(x + g.x) + float(e.left), baseline + std::round(g.y) + float(e.top - e.height),
                            float(e.width), float(e.height));
            context.addGlyph(quad, color, Vec4(e.x, e.y, e.width, e.height));
        }
    }
}

}  // namespace engine
