#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

// One well-formed UTF-8 sequence starting at byte `i` of `text`: its code point and
// length in bytes. Length 0 when the bytes there are not one (a stray continuation
// byte, a truncated or overlong sequence, a surrogate or a value past U+10FFFF).
struct Sequence {
    uint32_t codepoint = 0;
    size_t length = 0;
};
Sequence sequenceAt(std::string_view text, size_t i);

// True when every byte of `text` belongs to a well-formed sequence.
bool valid(std::string_view text);

void append(std::string& out, uint32_t codepoint);

// C0 and C1 control characters and DEL.
inline bool isControl(uint32_t codepoint) { return codepoint < 0x20 || (codepoint >= 0x7f && codepoint < 0xa0); }
// Unicode's bidi controls: the marks, embeddings, overrides and isolates that change the
// order in which right-to-left and left-to-right text is shown.
inline bool isBidiControl(uint32_t codepoint) {
    return codepoint == 0x061c || codepoint == 0x200e || codepoint == 0x200f ||
           (codepoint >= 0x202a && codepoint <= 0x202e) || (codepoint >= 0x2066 && codepoint <= 0x2069);
}

}  // namespace engine::utf8
