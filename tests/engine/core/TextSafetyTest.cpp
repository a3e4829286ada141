/*
 * Runs tables of byte strings through the UTF-8 reader and the log excerpt, and compares each
 * result with a hand-written one. The first test also encodes what it read and checks valid()
 * against it, so reader, writer and validator must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

using namespace engine;

namespace {

TEST(Utf8Test, ReadsWellFormedSequencesAndRefusesEveryBadOne) {
    struct Case {
        std::string in;
        std::vector<uint32_t> codepoints;  // 0xfffd for each byte that starts no sequence
    };
    // A literal is split where a hex digit follows an escape: unsplit, \x80b would be read as one
    // escape.
    const Case cases[] = {
        {"aé€😀", {'a', 0xe9, 0x20ac, 0x1f600}},
        {"\xff", {0xfffd}},
        {"\xc3", {0xfffd}},                                      // cut at the end
        {"\xc0\xaf", {0xfffd, 0xfffd}},                          // overlong slash
        {"\xed\xa0\x80", {0xfffd, 0xfffd, 0xfffd}},              // a surrogate
        {"\xf4\x90\x80\x80", {0xfffd, 0xfffd, 0xfffd, 0xfffd}},  // past U+10FFFF
        {"a\x80" "b", {'a', 0xfffd, 'b'}},                       // a stray continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Log::excerpt(c.in));
        std::vector<uint32_t> got;
        std::string back;
        // A zero length marks a bad byte and advances by one, so the loop ends and ED A0 80 gives
        // three 0xfffd.
        for (size_t i = 0; i < c.in.size();) {
            const utf8::Sequence seq = utf8::sequenceAt(c.in, i);
            got.push_back(seq.length == 0 ? 0xfffd : seq.codepoint);
            utf8::append(back, got.back());
            i += seq.length == 0 ? 1 : seq.length;
        }
        EXPECT_EQ(got, c.codepoints);
        // A well-formed U+FFFD in the input would count as invalid here, so no case may hold one.
        const bool valid = std::find(got.begin(), got.end(), 0xfffdu) == got.end();
        EXPECT_EQ(utf8::valid(c.in), valid);
        if (valid) {
            EXPECT_EQ(back, c.in);
        }
    }
}

TEST(LogTest, AnExcerptHasNoRawControlsNoBidiControlsAndAMarkedEnd) {
    struct Case {
        std::string in;
        // Counts bytes, without the dots: ééé is 6 bytes, so 5 would split the third é and the cut
        // falls back to 4.
        size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"plain text", 80, "plain text"},
        {"خطای شبکه", 80, "خطای شبکه"},
        {"a\nb\x1b[2J\x7f", 80, "a\\x0ab\\x1b[2J\\x7f"},
        {"c1 \xc2\x9b" "31m", 80, "c1 \\xc2\\x9b31m"},         // U+009B, a terminal's one-byte escape
        {"\xe2\x80\xae" "txet", 80, "\\xe2\\x80\\xaetxet"},    // right-to-left override
        {"x\xe2\x81\xa7y", 80, "x\\xe2\\x81\\xa7y"},           // first-strong isolate
        {"bad \xff", 80, "bad \\xff"},
        {"abcdef", 4, "abcd..."},
        {"ééé", 5, "éé..."},                                   // never cut inside a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Log::excerpt(c.in, c.max), c.out);
    }
}

}  // namespace
