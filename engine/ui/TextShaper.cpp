/*
 * Turns a line of UTF-8 into glyphs placed from left to right. shape() sanitizes and decodes the
 * text, gives each code point a bidi level and a script, cuts the line into runs where either
 * changes, sorts the runs into visual order and has HarfBuzz shape them one at a time. Levels,
 * scripts and runs are indexed by code point, while HarfBuzz and the glyph clusters use byte
 * offsets; Decoded::offsets links the two.
 */
#include "engine/ui/TextShaper.h"

#include <algorithm>

#include <fribidi.h>
#include <hb.h>

#include "engine/core/Utf8.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {

struct Decoded {
    std::vector<uint32_t> codepoints;
    // The extra end entry lets a run that reaches the end of the line read `offsets[r.end]` like
    // any other.
    std::vector<uint32_t> offsets;  // byte offset of each code point, plus the end
};

// `text` must be valid UTF-8 (see sanitize).
Decoded decode(std::string_view text) {
    Decoded d;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte alone and the following bytes are not checked, which
        // is why the input has to be valid: a cut sequence would read past the end.
        const int len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        // Each following byte adds six bits: 0xD8 0xB3 gives 0x18, then (0x18 << 6) | 0x33 =
        // 0x633.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        d.codepoints.push_back(cp);
        d.offsets.push_back(uint32_t(i));
        i += size_t(len);
    }
    d.offsets.push_back(uint32_t(text.size()));
    return d;
}

// Spaces, digits and combining marks have no script of their own; shape() lends them one from
// their neighbours.
bool realScript(hb_script_t s) {
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

struct Run {
    size_t begin, end;  // code point indices
    int level;
    hb_script_t script;
};

}  // namespace

std::string TextShaper::sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Length 0 means no valid sequence starts here. One byte is then skipped and the next is
        // tried, so the output can be longer than the input, and glyph clusters index the
        // sanitized text rather than the caller's.
        const size_t len = utf8::sequenceAt(text, i).length;
        if (len == 0) {
            utf8::append(out, 0xfffd);
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// Digits and punctuation are passed over, so "123" followed by a Persian word is right to left.
TextDirection TextShaper::detectDirection(std::string_view utf8, TextDirection fallback) {
    const Decoded d = decode(sanitize(utf8));
    for (uint32_t cp : d.codepoints) {
        const FriBidiCharType t = fribidi_get_bidi_type(cp);
        if (FRIBIDI_IS_LETTER(t) && FRIBIDI_IS_STRONG(t))
            return FRIBIDI_IS_RTL(t) ? TextDirection::RightToLeft : TextDirection::LeftToRight;
    }
    return fallback;
}

ShapedLine TextShaper::shape(const Font& font, std::string_view utf8, float pixelSize,
                             TextDirection direction) {
    ShapedLine line;
    line.text = sanitize(utf8);
    const Decoded d = decode(line.text);
    const size_t n = d.codepoints.size();
    if (direction == TextDirection::Auto) direction = detectDirection(line.text);
    line.rightToLeft = direction == TextDirection::RightToLeft;
    // The text and direction are already set here, so an empty line can still be aligned by its
    // paragraph's direction.
    if (n == 0 || !(pixelSize > 0)) return line;

    // Bidi levels, with the paragraph's direction given.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    const auto* cps = reinterpret_cast<const FriBidiChar*>(d.codepoints.data());
    fribidi_get_bidi_types(cps, FriBidiStrIndex(n), types.data());
    fribidi_get_bracket_types(cps, FriBidiStrIndex(n), types.data(), brackets.data());
    FriBidiParType base = line.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // FriBidi returns 0 on failure; the whole line then gets the paragraph's level and is still
    // shown.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(n), &base,
                                            levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel(line.rightToLeft ? 1 : 0));
    // Trailing spaces take the paragraph's level (rule L1).
    const FriBidiLevel baseLevel = line.rightToLeft ? 1 : 0;
    for (size_t i = n; i-- > 0 && FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i]);) levels[i] = baseLevel;

    // Scripts: neutral characters take the script of the letters before them (or after,
    // at the start).
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(n);
    hb_script_t last = HB_SCRIPT_COMMON;
    // In "(", an Arabic letter, "1", the digit takes Arabic in this pass and the bracket in the
    // backward one. Without this, each space or digit would start a run of its own and split the
    // shaping. A line with no letters stays HB_SCRIPT_COMMON.
    for (size_t i = 0; i < n; ++i) {
        const hb_script_t s = hb_unicode_script(ufuncs, d.codepoints[i]);
        if (realScript(s)) last = s;
        scripts[i] = realScript(s) ? s : last;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = n; i-- > 0;) {
        if (realScript(scripts[i])) next = scripts[i];
        else scripts[i] = next;
    }

    // Runs of one level and one script, in logical order.
    std::vector<Run> runs;
    for (size_t i = 0; i < n; ++i) {
        if (runs.empty() || runs.back().level != levels[i] || runs.back().script != scripts[i])
            runs.push_back({i, i + 1, levels[i], scripts[i]});
        else
            runs.back().end = i + 1;
    }
    // Visual order (rule L2): from the highest level down to the lowest odd one, reverse
    // every stretch of runs at that level or above.
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // 1000 stands for "no odd level": the loop below then does not run and a purely left-to-right
    // line keeps its order.
    int highest = 0, lowestOdd = 1000;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level % 2 == 1) lowestOdd = std::min(lowestOdd, r.level);
    }
    // With levels 1, 2, 1 (a Latin word inside Persian), level 2 reverses the middle run alone and
    // level 1 reverses all three, giving the order 2, 1, 0.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level) ++j;
            std::reverse(order.begin() + ptrdiff_t(i), order.begin() + ptrdiff_t(j));
            i = j;
        }
    }

    // Shape each run in logical order; HarfBuzz returns right-to-left runs in visual order.
    auto* hbFont = static_cast<hb_font_t*>(font.harfBuzzFont());
    // HarfBuzz positions are taken as font units: at 20 px and 1000 units per em, an advance of
    // 600 becomes 12 px.
    const float scale = pixelSize / float(font.unitsPerEm());
    hb_buffer_t* buf = hb_buffer_create();
    float pen = 0;
    for (size_t ri : order) {
        const Run& r = runs[ri];
        hb_buffer_clear_contents(buf);
        // The whole line is passed, with the run as a range within it, so HarfBuzz sees the
        // letters on both sides of the run and clusters come out as offsets into `line.text`.
        hb_buffer_add_utf8(buf, line.text.data(), int(line.text.size()), d.offsets[r.begin],
                           int(d.offsets[r.end] - d.offsets[r.begin]));
        hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, r.script);
        // A fixed language makes the font's local letter forms independent of the system locale.
        hb_buffer_set_language(buf, r.script == HB_SCRIPT_ARABIC
                                        ? hb_language_from_string(kArabicScriptLanguage, -1)
                                        : hb_language_get_default());
        hb_shape(hbFont, buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph sg;
            sg.glyph = info[g].codepoint;
            sg.cluster = info[g].cluster;
            // The offset shifts this glyph alone; only the advance moves the pen for those after
            // it.
            sg.x = pen + float(pos[g].x_offset) * scale;
            sg.y = float(pos[g].y_offset) * scale;
            sg.advance = float(pos[g].x_advance) * scale;
            pen += sg.advance;
            line.glyphs.push_back(sg);
        }
    }
    hb_buffer_destroy(buf);
    line.width = pen;
    return line;
}

}  // namespace engine
