/*
 * Breaks text into shaped lines ready to draw. The text is sanitized once and cut at newlines into
 * paragraphs, and each paragraph settles its direction before wrapping, so a wrapped line that
 * holds only Latin words still follows a Persian paragraph. Fit is measured by shaping each
 * candidate line whole with TextShaper, because joining and kerning make widths differ from a sum
 * of words.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <string>

#include "engine/ui/Font.h"

namespace engine {

TextBlock TextLayout::layout(const Font& font, std::string_view text, float pixelSize, float wrapWidth,
                             TextDirection direction) {
    TextBlock block;
    if (!(pixelSize > 0)) return block;
    block.lineHeight = font.lineHeight(pixelSize);
    block.ascent = float(font.ascender()) * pixelSize / float(font.unitsPerEm());
    const std::string clean = TextShaper::sanitize(text);
    size_t start = 0;
    // `<=` gives empty text, or text ending in a newline, a last empty line: "a\n" makes two
    // lines, and height() counts both.
    while (start <= clean.size()) {
        size_t end = clean.find('\n', start);
        if (end == std::string::npos) end = clean.size();
        std::string_view para(clean.data() + start, end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        const TextDirection dir =
            direction == TextDirection::Auto ? TextShaper::detectDirection(para) : direction;
        if (wrapWidth <= 0) {
            block.lines.push_back(TextShaper::shape(font, para, pixelSize, dir));
        } else {
            // Greedy: take words while the shaped line still fits.
            size_t lineStart = 0;
            // The body runs at least once, so an empty paragraph still adds its blank line.
            do {
                // The first word is taken without a width check, so every pass moves forward.
                size_t best = para.find(' ', lineStart);
                if (best == std::string::npos) best = para.size();
                ShapedLine fitted = TextShaper::shape(font, para.substr(lineStart, best - lineStart), pixelSize, dir);
                while (best < para.size()) {
                    size_t next = para.find(' ', best + 1);
                    if (next == std::string::npos) next = para.size();
                    ShapedLine wider = TextShaper::shape(font, para.substr(lineStart, next - lineStart), pixelSize, dir);
                    if (wider.width > wrapWidth) break;
                    fitted = std::move(wider);
                    best = next;
                }
                block.lines.push_back(std::move(fitted));
                // Spaces at the break belong to neither line.
                lineStart = best;
                while (lineStart < para.size() && para[lineStart] == ' ') ++lineStart;
            } while (lineStart < para.size());
        }
        start = end + 1;
    }
    for (const ShapedLine& l : block.lines) block.width = std::max(block.width, l.width);
    return block;
}

}  // namespace engine
