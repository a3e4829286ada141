/*
 * Draws a sprite, or a plain coloured rectangle when there is none, optionally fitted to the
 * sprite's proportions.
 */
#include "engine/ui/ImageWidget.h"

#include <algorithm>

#include "engine/ui/UiDrawList.h"

namespace engine {

Vec4 ImageWidget::pictureRect() const {
    Vec4 r = screenRect();
    if (!preserveAspect || !sprite_.valid() || r.z <= 0 || r.w <= 0) return r;
    const float aspect = sprite_.rect.z / sprite_.rect.w;
    // The tighter side decides: a square sprite in a 200 by 100 rectangle gets w = min(200, 100) =
    // 100 and is inset 50 px on the left.
    const float w = std::min(r.z, r.w * aspect), h = w / aspect;
    return Vec4(r.x + (r.z - w) / 2, r.y + (r.w - h) / 2, w, h);
}

void ImageWidget::draw(UiDrawContext& context) {
    if (sprite_.valid()) {
        context.list.add(UiQuad{pictureRect(), color, sprite_.texture.get(), sprite_.uv()});
    } else {
        context.list.add(UiQuad{screenRect(), color, nullptr, Vec4(0, 0, 1, 1)});
    }
}

}  // namespace engine
