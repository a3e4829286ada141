#pragma once

#include <string_view>
#include <vector>

#include "engine/ui/TextShaper.h"

namespace engine {

class Font;

// Several shaped lines: the text is split at line breaks, and each paragraph is wrapped
// at spaces to a width when one is given. A paragraph keeps one direction (its first
// letter's) across its lines; each line is shaped on its own, so its runs are ordered
// within the line.
struct TextBlock {
    std::vector<ShapedLine> lines;
    float lineHeight = 0;  // px from one baseline to the next
    float ascent = 0;      // px from the top of a line to its baseline
    float width = 0;       // px, the widest line
    float height() const { return lineHeight * float(lines.size()); }
};

class TextLayout {
public:
    // `wrapWidth` in px; 0 or less keeps each paragraph on one line. A word wider than
    // the width stays whole on its own line.
    static TextBlock layout(const Font& font, std::string_view text, float pixelSize,
                            float wrapWidth = 0, TextDirection direction = TextDirection::Auto);
};

}  // namespace engine
