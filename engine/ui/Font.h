#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A glyph drawn by FreeType: 8-bit coverage, rows top first.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // px from the pen position to the bitmap's left edge
    int top = 0;   // px from the baseline up to the bitmap's top row
    std::vector<uint8_t> coverage;
};

// One font file, shaped by HarfBuzz and drawn by FreeType. Shaping works in font units
// (size-free); glyphs are drawn at any pixel size. Main thread (FreeType faces are not
// shared between threads).
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a TrueType or OpenType file; nullptr (and a logged reason) when it cannot.
    static std::shared_ptr<Font> load(const std::string& path);
    // The file of the installed font that best matches `family` ("DejaVu Sans"), found
    // through fontconfig; empty when there is no font at all.
    static std::string findFile(const std::string& family);
    // The game's text font: DejaVu Sans, which covers Latin and Persian. Loaded once;
    // nullptr when it is not installed (logged).
    static std::shared_ptr<Font> defaultFont();

    const std::string& path() const { return path_; }
    int unitsPerEm() const { return upem_; }
    // Font units: above the baseline (positive), below it (negative), and the gap between lines.
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    int lineGap() const { return lineGap_; }
    // Height of one line in pixels at `pixelSize`.
    float lineHeight(float pixelSize) const;
    // Whether the font has a glyph for the code point.
    bool hasGlyph(uint32_t codepoint) const;

    // Draws glyph `glyphId` at `pixelSize` (1..512 px); empty bitmap for a blank glyph or
    // a bad id.
    GlyphBitmap rasterize(uint32_t glyphId, int pixelSize) const;

    // For the shaper: the HarfBuzz font (hb_font_t*), scaled to font units.
    void* harfBuzzFont() const { return hbFont_; }

private:
    Font() = default;
    std::string path_;
    std::vector<uint8_t> data_;
    void* hbBlob_ = nullptr;
    void* hbFace_ = nullptr;
    void* hbFont_ = nullptr;
    void* ftFace_ = nullptr;
    int upem_ = 1000;
    int ascender_ = 0;
    int descender_ = 0;
    int lineGap_ = 0;
};

}  // namespace engine
