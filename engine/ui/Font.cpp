/*
 * Opens one font file in two libraries: HarfBuzz for metrics and character lookup, FreeType for
 * drawing glyphs. Both read the same bytes in data_, so that buffer must stay unchanged for as
 * long as their handles live. findFile turns a family name into a path, load turns a path into a
 * Font, and defaultFont joins the two once per process. Metrics are kept in font units and scaled
 * when a pixel size is given.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include "engine/core/Log.h"

namespace engine {

namespace {
// The first call starts the library and later calls reuse the result, even a null one, which load
// checks for. The library is not shut down here, so a Font destroyed at exit, such as the static
// default one, can still release its face.
FT_Library freetype() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::error("text: FreeType could not start");
        return l;
    }();
    return lib;
}
}  // namespace

// load can drop a Font half built, so each handle may still be null; HarfBuzz's destroy functions
// accept that. data_ is destroyed after this body, so the bytes outlive the handles that read
// them.
Font::~Font() {
    if (ftFace_) FT_Done_Face(static_cast<FT_Face>(ftFace_));
    hb_font_destroy(static_cast<hb_font_t*>(hbFont_));
    hb_face_destroy(static_cast<hb_face_t*>(hbFace_));
    hb_blob_destroy(static_cast<hb_blob_t*>(hbBlob_));
}

std::shared_ptr<Font> Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("text: cannot read the font " + path);
        return nullptr;
    }
    std::shared_ptr<Font> f(new Font());
    f->path_ = path;
    f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (f->data_.empty() || freetype() == nullptr) {
        Log::error("text: the font " + path + " is empty");
        return nullptr;
    }
    FT_Face face = nullptr;
    // FreeType does not copy the bytes, so data_ must not be resized from here on. Index 0 picks
    // the first face of a collection.
    if (FT_New_Memory_Face(freetype(), f->data_.data(), FT_Long(f->data_.size()), 0, &face) != 0) {
        Log::error("text: " + path + " is not a font FreeType reads");
        return nullptr;
    }
    f->ftFace_ = face;
    // Read-only mode shares data_ without a copy, and with no destroy callback the vector keeps
    // ownership.
    auto* blob = hb_blob_create(reinterpret_cast<const char*>(f->data_.data()),
                                unsigned(f->data_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f->hbBlob_ = blob;
    auto* hbFace = hb_face_create(blob, 0);
    f->hbFace_ = hbFace;
    auto* font = hb_font_create(hbFace);
    f->hbFont_ = font;
    // At least 1, because lineHeight divides by it.
    f->upem_ = int(std::max(1u, hb_face_get_upem(hbFace)));
    // With the scale equal to the em size, one HarfBuzz unit is one font unit: at 2048 units per
    // em, an advance of 1024 is half an em.
    hb_font_set_scale(font, f->upem_, f->upem_);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font, &ext);
    f->ascender_ = ext.ascender;
    f->descender_ = ext.descender;
    f->lineGap_ = ext.line_gap;
    return f;
}

std::string Font::findFile(const std::string& family) {
    static std::mutex mutex;  // fontconfig's default configuration is shared
    std::lock_guard lock(mutex);
    if (!FcInit()) return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern == nullptr) return {};
    // fontconfig expects both substitutions before a match: the first applies the configured rules
    // and aliases, the second fills in properties the name left out.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        // The string belongs to the matched pattern, so it is copied into path before that pattern
        // is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            path = reinterpret_cast<const char*>(file);
        FcChar8* found = nullptr;
        // A match is the nearest font, not always the one asked for. The comparison is exact, so a
        // difference in letter case is logged too.
        if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found != nullptr &&
            family != reinterpret_cast<const char*>(found))
            Log::once("font:" + family, "text: no font '" + family + "', using '" +
                                            reinterpret_cast<const char*>(found) + "'");
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

std::shared_ptr<Font> Font::defaultFont() {
    // A failure is kept as well: after a null result the search is not repeated in this process.
    static std::shared_ptr<Font> font = [] {
        const std::string path = findFile("DejaVu Sans");
        if (path.empty()) {
            Log::error("text: no font found (install fonts-dejavu-core)");
            return std::shared_ptr<Font>();
        }
        return load(path);
    }();
    return font;
}

float Font::lineHeight(float pixelSize) const {
    // The descender is negative, so subtracting it adds its depth: 1900 + 500 + 0 units at 2048
    // per em and 16 px give 18.75 px.
    return float(ascender_ - descender_ + lineGap_) * pixelSize / float(upem_);
}

bool Font::hasGlyph(uint32_t codepoint) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(static_cast<hb_font_t*>(hbFont_), codepoint, &g) != 0;
}

GlyphBitmap Font::rasterize(uint32_t glyphId, int pixelSize) const {
    GlyphBitmap out;
    auto face = static_cast<FT_Face>(ftFace_);
    pixelSize = std::clamp(pixelSize, 1, 512);
    // The size is state of the shared face, so it is set on every call before the glyph is loaded.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) return out;
    if (FT_Load_Glyph(face, glyphId, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return out;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out.width = int(bm.width);
    out.height = int(bm.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.coverage.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        // pitch is the signed byte distance between rows and can differ from the width, so rows
        // are copied one by one into a tightly packed buffer.
        const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + ptrdiff_t(y) * out.width);
    }
    return out;
}

}  // namespace engine
