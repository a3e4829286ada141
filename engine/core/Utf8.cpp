/*
 * Converts between UTF-8 bytes and code points: one strict decoder does all the checking,
 * validation walks a text by its lengths, and the encoder is its inverse.
 */
#include "engine/core/Utf8.h"

namespace engine::utf8 {

Sequence sequenceAt(std::string_view text, size_t i) {
    if (i >= text.size()) return {};
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) len = 1, cp = c;
    else if ((c & 0xe0) == 0xc0) len = 2, cp = c & 0x1f, min = 0x80;
    else if ((c & 0xf0) == 0xe0) len = 3, cp = c & 0x0f, min = 0x800;
    else if ((c & 0xf8) == 0xf0) len = 4, cp = c & 0x07, min = 0x10000;
    // Zero length here means a stray continuation byte or a lead of 0xf8 and up; the size test
    // keeps the loop below inside the text.
    if (len == 0 || i + len > text.size()) return {};
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xc0) != 0x80) return {};
        cp = (cp << 6) | (cc & 0x3f);
    }
    // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {};
    return {cp, len};
}

bool valid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t len = sequenceAt(text, i).length;
        // Stopping here also matters for the loop, since a zero length would never advance `i`.
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Does not check `cp`, so callers pass a valid code point; 0x20AC becomes E2 82 AC.
void append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

}  // namespace engine::utf8
