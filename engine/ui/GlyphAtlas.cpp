/*
 * Packs glyph bitmaps into a square picture and remembers where each went, so a glyph is
 * rasterised once per font, id and pixel size until the atlas is reset. glyph() drives this: it
 * looks the key up, rasterises on a miss and asks place() for room, growing the picture or finally
 * resetting it when there is none. Changes to the picture raise version_, which texture() compares
 * with the version it last uploaded.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>

#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {
constexpr int kPadding = 1;  // px between glyphs, so that filtering does not bleed
}

GlyphAtlas::GlyphAtlas(int size) { reset(std::clamp(size, 64, kMaxSize)); }

GlyphAtlas::~GlyphAtlas() = default;

// Entries handed out before a reset no longer describe the picture. version_ keeps counting up
// instead of restarting, so texture() notices the change.
void GlyphAtlas::reset(int size) {
    image_.width = size;
    image_.height = size;
    image_.rgba.assign(size_t(size) * size_t(size) * 4, 0);
    // White everywhere: text colour comes from the tint, coverage from alpha.
    for (size_t i = 0; i < image_.rgba.size(); i += 4) image_.rgba[i] = image_.rgba[i + 1] = image_.rgba[i + 2] = 255;
    entries_.clear();
    penX_ = penY_ = rowHeight_ = 0;
    ++version_;
}

// Fills rows from left to right, each as high as its tallest glyph. In a 64 px atlas, glyphs 20 px
// wide take 21 px each and land at x = 0, 21 and 42; the fourth starts a new row.
bool GlyphAtlas::place(int w, int h, int& x, int& y) {
    // Checked before the pen moves: such a glyph would not fit even in an empty atlas of this
    // size.
    if (w + kPadding > image_.width || h + kPadding > image_.height) return false;
    if (penX_ + w + kPadding > image_.width) {
        penX_ = 0;
        penY_ += rowHeight_;
        rowHeight_ = 0;
    }
    if (penY_ + h + kPadding > image_.height) return false;
    x = penX_;
    y = penY_;
    penX_ += w + kPadding;
    rowHeight_ = std::max(rowHeight_, h + kPadding);
    return true;
}

// Old pixels keep their coordinates, so entries_ stays valid, but texture coordinates divided by
// the old side do not.
void GlyphAtlas::grow(int size) {
    Image bigger;
    bigger.width = bigger.height = size;
    bigger.rgba.assign(size_t(size) * size_t(size) * 4, 0);
    for (size_t i = 0; i < bigger.rgba.size(); i += 4) bigger.rgba[i] = bigger.rgba[i + 1] = bigger.rgba[i + 2] = 255;
    for (int y = 0; y < image_.height; ++y)
        std::copy(image_.pixel(0, y), image_.pixel(0, y) + size_t(image_.width) * 4, bigger.pixel(0, y));
    image_ = std::move(bigger);
    // The free space is now also right of the old square: carry on in new rows below it.
    penX_ = 0;
    penY_ += rowHeight_;
    rowHeight_ = 0;
    ++version_;
}

GlyphAtlas::Entry GlyphAtlas::glyph(const Font& font, uint32_t glyphId, int pixelSize) {
    const auto key = std::make_tuple(&font, glyphId, pixelSize);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    const GlyphBitmap bm = font.rasterize(glyphId, pixelSize);
    Entry e;
    e.left = bm.left;
    e.top = bm.top;
    if (bm.width > 0 && bm.height > 0) {
        int x = 0, y = 0;
        bool placed = place(bm.width, bm.height, x, y);
        // From 512 the side goes to 1024, 2048 and then 4096, stopping as soon as the glyph fits.
        while (!placed && image_.width < kMaxSize) {
            grow(std::min(image_.width * 2, kMaxSize));
            placed = place(bm.width, bm.height, x, y);
        }
        if (!placed) {
            reset(kMaxSize);
            placed = place(bm.width, bm.height, x, y);
        }
        if (!placed) return entries_[key] = e;  // larger than the whole atlas: blank
        e.x = x;
        e.y = y;
        e.width = bm.width;
        e.height = bm.height;
        for (int row = 0; row < bm.height; ++row)
            for (int col = 0; col < bm.width; ++col)
                image_.pixel(x + col, y + row)[3] = bm.coverage[size_t(row) * size_t(bm.width) + size_t(col)];
        ++version_;
    }
    return entries_[key] = e;
}

const std::shared_ptr<Texture>& GlyphAtlas::texture() {
    // If creation fails, texture_ stays null and the next call tries again.
    if (!texture_) {
        texture_ = Texture::fromImage(image_, "glyph atlas");
        if (texture_) texture_->setWrap(TextureWrap::Clamp);
        textureVersion_ = version_;
    } else if (textureVersion_ != version_) {
        texture_->setImage(image_);
        textureVersion_ = version_;
    }
    return texture_;
}

}  // namespace engine
