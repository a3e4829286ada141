#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/Image.h"

namespace engine {

class Font;
class Texture;

// Glyphs drawn by FreeType, packed in rows into one RGBA picture (white, with the
// glyph's coverage as alpha) that the UI draws text from. It grows (keeping what it
// holds, at the same pixel places) up to kMaxSize and starts afresh when even that is
// full, so callers look glyphs up anew every frame. Main thread.
class GlyphAtlas {
public:
    static constexpr int kMaxSize = 4096;  // px, side of the largest atlas

    struct Entry {
        int x = 0, y = 0;          // px, top-left in the atlas (rows top first)
        int width = 0, height = 0; // px; 0 for a blank glyph (a space)
        int left = 0, top = 0;     // px from the pen position and the baseline
    };

    explicit GlyphAtlas(int size = 512);
    ~GlyphAtlas();

    // The glyph at `pixelSize`, drawn and packed the first time it is asked for.
    Entry glyph(const Font& font, uint32_t glyphId, int pixelSize);
    const Image& image() const { return image_; }
    // Changes whenever a glyph is added or the atlas is rebuilt.
    uint64_t version() const { return version_; }
    // The atlas as a texture, brought up to date with the picture.
    const std::shared_ptr<Texture>& texture();
    size_t glyphCount() const { return entries_.size(); }

private:
    void reset(int size);
    void grow(int size);
    bool place(int w, int h, int& x, int& y);

    Image image_;
    std::map<std::tuple<const Font*, uint32_t, int>, Entry> entries_;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    uint64_t version_ = 1;
    uint64_t textureVersion_ = 0;
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
