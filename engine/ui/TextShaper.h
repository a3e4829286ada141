#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Font;

enum class TextDirection {
    Auto,         // from the first letter with a direction; left to right when none
    LeftToRight,
    RightToLeft,
};

// One glyph placed on a line, in visual order (left to right on screen).
struct ShapedGlyph {
    uint32_t glyph = 0;    // glyph id in the font
    uint32_t cluster = 0;  // byte offset in the line's text of the characters it shows
    float x = 0;           // px from the line's left edge to the glyph's origin
    float y = 0;           // px up from the baseline
    float advance = 0;     // px
};

struct ShapedLine {
    std::string text;  // the line's text in logical order (invalid UTF-8 replaced)
    std::vector<ShapedGlyph> glyphs;
    float width = 0;   // px
    bool rightToLeft = false;  // the paragraph's direction
};

// Turns one line of text into positioned glyphs. The line's characters get their bidi
// levels from FriBidi; each run of one level and one script is shaped by HarfBuzz in
// logical order and with the run's direction (so Persian letters join), and the runs
// are then placed in visual order. The text is never reordered before shaping. No
// markup is interpreted: every character is shown as it is. Main thread.
class TextShaper {
public:
    // Arabic-script runs are shaped with this language (the game's is Persian).
    static constexpr const char* kArabicScriptLanguage = "fa";

    static ShapedLine shape(const Font& font, std::string_view utf8, float pixelSize,
                            TextDirection direction = TextDirection::Auto);
    // The direction of the first letter that has one; `fallback` when none does.
    static TextDirection detectDirection(std::string_view utf8, TextDirection fallback = TextDirection::LeftToRight);
    // Valid UTF-8 of `text`, each bad byte sequence replaced by U+FFFD.
    static std::string sanitize(std::string_view text);
};

}  // namespace engine
