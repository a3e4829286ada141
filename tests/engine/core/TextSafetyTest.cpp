#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

using namespace engine;

namespace {

TEST(Utf8Test, ReadsCharactersAndReplacesEveryBadSequenceByteByByte) {
    struct Case {
        std::string in;
        std::vector<uint32_t> codepoints;
        int bad;
    };
    const Case cases[] = {
        {"aé€😀", {'a', 0xe9, 0x20ac, 0x1f600}, 0},
        {"\xff", {0xfffd}, 1},
        {"\xc3", {0xfffd}, 1},                       // cut at the end
        {"\xc0\xaf", {0xfffd, 0xfffd}, 2},           // overlong slash
        {"\xed\xa0\x80", {0xfffd, 0xfffd, 0xfffd}, 3},  // a surrogate
        {"\xf4\x90\x80\x80", {0xfffd, 0xfffd, 0xfffd, 0xfffd}, 4},  // past U+10FFFF
        {"a\x80" "b", {'a', 0xfffd, 'b'}, 1},        // a stray continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Log::printable(c.in));
        std::vector<uint32_t> got;
        int bad = 0;
        size_t i = 0;
        while (i < c.in.size()) {
            uint32_t cp = 0;
            if (!Utf8::next(c.in, i, cp)) ++bad;
            got.push_back(cp);
        }
        EXPECT_EQ(got, c.codepoints);
        EXPECT_EQ(bad, c.bad);
        if (c.bad == 0) {
            std::string back;
            for (uint32_t cp : got) Utf8::append(back, cp);
            EXPECT_EQ(back, c.in);
        }
    }
}

TEST(LogTest, PrintableTextHasNoControlsNoBidiControlsAndAnEnd) {
    struct Case {
        std::string in;
        size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"plain text", 200, "plain text"},
        {"خطای شبکه", 200, "خطای شبکه"},
        {"line\nbreak\r\x1b[2J\x7f", 200, "line?break??[2J?"},
        {"c1 \xc2\x9b" "31m", 200, "c1 ?31m"},             // U+009B, a terminal's one-byte escape
        {"\xe2\x80\xae" "txet", 200, "?txet"},             // right-to-left override
        {"bad \xff", 200, "bad ?"},
        {"abcdef", 4, "abcd..."},
        {"ééé", 5, "éé..."},                              // never cut inside a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Log::printable(c.in, c.max), c.out);
    }
}

}  // namespace
