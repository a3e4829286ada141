#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// A part of a texture shown by an image widget.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Vec4 rect{0};        // px within the texture: x, y (from its bottom-left), width, height
    Vec2 pivot{0.5f};    // 0..1 within the rectangle

    // The rectangle of `texture` from (x, y) with the given size; the whole texture when
    // the size is left at 0. Nothing shows for a null texture.
    static Sprite create(std::shared_ptr<Texture> texture, Vec4 rect = Vec4(0), Vec2 pivot = Vec2(0.5f)) {
        Sprite s;
        if (texture && (rect.z <= 0 || rect.w <= 0)) rect = Vec4(0, 0, texture->width(), texture->height());
        s.texture = std::move(texture);
        s.rect = rect;
        s.pivot = pivot;
        return s;
    }
    bool valid() const { return texture && texture->width() > 0 && texture->height() > 0 && rect.z > 0 && rect.w > 0; }
    // The rectangle as uv (u0, v0, u1, v1).
    Vec4 uv() const {
        const float w = float(texture->width()), h = float(texture->height());
        return Vec4(rect.x / w, rect.y / h, (rect.x + rect.z) / w, (rect.y + rect.w) / h);
    }
};

}  // namespace engine
