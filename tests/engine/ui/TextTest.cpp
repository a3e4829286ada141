/*
 * Checks shaping, line layout and the glyph atlas with a real font. HarfBuzz, called directly with
 * a stated direction, script and language, is the reference for shaping: the engine's lines must
 * give the same glyph ids, so no id of a particular font version is written down here. Layout is
 * measured against the shaped width of a word, and the atlas is fed with glyph ids taken from a
 * shaped line.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <hb.h>

#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TextShaper.h"

using namespace engine;

namespace {

// "Twenty" in Persian: four letters that all join.
const std::string kBist = "بیست";
// "Hello": lam and alef make one ligature.
const std::string kSalam = "سلام";

// Shapes one run with everything stated by the caller and returns its glyph ids from left to
// right, also for right-to-left text, as HarfBuzz orders them. It does not split mixed text, so
// each call must pass a run of a single direction.
std::vector<uint32_t> shapeDirectly(const Font& font, const std::string& text, hb_direction_t dir,
                                    hb_script_t script, const char* lang) {
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_set_direction(buf, dir);
    hb_buffer_set_script(buf, script);
    hb_buffer_set_language(buf, hb_language_from_string(lang, -1));
    hb_shape(static_cast<hb_font_t*>(font.harfBuzzFont()), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    std::vector<uint32_t> out;
    // After shaping, this field holds a glyph id and no longer a character. The ids are copied out
    // because the array belongs to the buffer destroyed below.
    for (unsigned i = 0; i < n; ++i) out.push_back(info[i].codepoint);
    hb_buffer_destroy(buf);
    return out;
}

std::vector<uint32_t> ids(const ShapedLine& line) {
    std::vector<uint32_t> out;
    for (const auto& g : line.glyphs) out.push_back(g.glyph);
    return out;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = Font::defaultFont();
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // font_ without a check.
        ASSERT_TRUE(font_) << "the DejaVu Sans font must be installed";
    }
    std::shared_ptr<Font> font_;
};

TEST_F(TextTest, PersianIsShapedIntoJoinedGlyphsRightToLeft) {
    const ShapedLine line = TextShaper::shape(*font_, kBist, 32);
    EXPECT_TRUE(line.rightToLeft);
    EXPECT_EQ(ids(line), shapeDirectly(*font_, kBist, HB_DIRECTION_RTL, HB_SCRIPT_ARABIC, "fa"));
    ASSERT_EQ(line.glyphs.size(), 4u);
    // Visual order: the first letter (byte 0) is drawn rightmost.
    for (size_t i = 1; i < line.glyphs.size(); ++i) {
        // Clusters are byte offsets into the text. With two bytes to a letter they run 6, 4, 2, 0
        // from left to right.
        EXPECT_GT(line.glyphs[i - 1].cluster, line.glyphs[i].cluster);
        EXPECT_GT(line.glyphs[i].x, line.glyphs[i - 1].x);
    }
    EXPECT_EQ(line.glyphs.back().cluster, 0u);
    // Joined: every letter takes a contextual form, not the one it has alone.
    std::vector<uint32_t> isolated;
    // Steps of 2 bytes cut the word into single letters, each shaped alone. They are reversed
    // afterwards to line up with the visual order of the joined glyphs.
    for (size_t i = 0; i < kBist.size(); i += 2) isolated.push_back(ids(TextShaper::shape(*font_, kBist.substr(i, 2), 32))[0]);
    std::reverse(isolated.begin(), isolated.end());
    const auto joined = ids(line);
    for (size_t i = 0; i < joined.size(); ++i) EXPECT_NE(joined[i], isolated[i]) << "glyph " << i;

    const ShapedLine salam = TextShaper::shape(*font_, kSalam, 32);
    EXPECT_EQ(ids(salam), shapeDirectly(*font_, kSalam, HB_DIRECTION_RTL, HB_SCRIPT_ARABIC, "fa"));
    EXPECT_EQ(salam.glyphs.size(), 3u);  // four letters, one ligature
}

TEST_F(TextTest, MixedLinesShapeEachRunInLogicalOrderAndPlaceRunsVisually) {
    struct Case {
        std::string text;
        TextDirection dir;
        std::vector<std::string> visualRuns;  // runs left to right, each shaped on its own
    };
    const Case cases[] = {
        // A Persian paragraph holding a Latin word: the word reads left to right inside it.
        {"سرعت Speed بالا", TextDirection::Auto, {"بالا", " ", "Speed", " ", "سرعت"}},
        // A Latin paragraph holding a Persian word.
        {"Car خودرو ok", TextDirection::Auto, {"Car ", "خودرو", " ok"}},
        // Digits in Persian text stay left to right.
        {"سرعت 120", TextDirection::Auto, {"120", " ", "سرعت"}},
        // Markup is text.
        {"<b>bold</b>", TextDirection::Auto, {"<b>bold</b>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ShapedLine line = TextShaper::shape(*font_, c.text, 20, c.dir);
        std::vector<uint32_t> expected;
        for (const std::string& run : c.visualRuns) {
            // Runs such as " " and "120" hold no letter to decide by, so left to right is passed
            // in for them and they are shaped as Latin.
            const bool rtl = TextShaper::detectDirection(run, TextDirection::LeftToRight) == TextDirection::RightToLeft;
            auto part = shapeDirectly(*font_, run, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR,
                                      rtl ? HB_SCRIPT_ARABIC : HB_SCRIPT_LATIN, rtl ? "fa" : "en");
            expected.insert(expected.end(), part.begin(), part.end());
        }
        EXPECT_EQ(ids(line), expected);
        float x = 0;
        for (const auto& g : line.glyphs) {
            // Each glyph must start where the advances before it end, also across the border of
            // two runs, and the line's width is their sum.
            EXPECT_NEAR(g.x, x, 0.01f);  // no marks with offsets in these strings
            x += g.advance;
        }
        EXPECT_NEAR(line.width, x, 0.01f);
    }
}

TEST_F(TextTest, BadTextNeverBreaksShaping) {
    // Empty text, bytes that are never valid UTF-8, an embedded NUL (kept by passing the length
    // 3), sequences cut off after their lead byte, and an encoded surrogate.
    const std::string bad[] = {"", "\xff\xfe", std::string("a\0b", 3), "\xd8", "سلا\xd9", "\xed\xa0\x80"};
    for (const std::string& s : bad) {
        const ShapedLine line = TextShaper::shape(*font_, s, 16);
        // Clusters index line.text and not the input, whose length can differ once bad bytes are
        // replaced. The lower bound of 1 permits cluster 0 on an empty line.
        for (const auto& g : line.glyphs) EXPECT_LT(g.cluster, std::max<size_t>(1, line.text.size()));
    }
    // The single bad byte becomes U+FFFD, which takes three bytes in UTF-8.
    EXPECT_EQ(TextShaper::sanitize("ok\xff"), "ok\xef\xbf\xbd");
    EXPECT_TRUE(TextShaper::shape(*font_, "abc", 0).glyphs.empty());
    EXPECT_TRUE(TextShaper::shape(*font_, "abc", std::nanf("")).glyphs.empty());
}

TEST_F(TextTest, LayoutBreaksAtLineBreaksAndWrapsAtSpaces) {
    const float px = 20;
    const float word = TextShaper::shape(*font_, "word", px).width;
    const TextBlock oneLine = TextLayout::layout(*font_, "word word word", px);
    EXPECT_EQ(oneLine.lines.size(), 1u);
    // A width of 2.2 words has room for two words and the space between them, but not for three.
    // The space at the break ends up in neither line.
    const TextBlock wrapped = TextLayout::layout(*font_, "word word word", px, word * 2.2f);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(wrapped.lines[0].text, "word word");
    EXPECT_EQ(wrapped.lines[1].text, "word");
    EXPECT_LE(wrapped.width, word * 2.2f);
    const TextBlock narrow = TextLayout::layout(*font_, "word word", px, 1);  // words stay whole
    EXPECT_EQ(narrow.lines.size(), 2u);
    const TextBlock paras = TextLayout::layout(*font_, "سلام\nhello\n", px);
    // The final line break opens a third, empty line, which still counts towards the block's
    // height.
    ASSERT_EQ(paras.lines.size(), 3u);
    EXPECT_TRUE(paras.lines[0].rightToLeft);
    EXPECT_FALSE(paras.lines[1].rightToLeft);
    EXPECT_GT(paras.height(), 2.9f * paras.lineHeight);
}

TEST_F(TextTest, AtlasKeepsGlyphsWhereTheyWereWhenItGrows) {
    GlyphAtlas atlas(64);
    const ShapedLine line = TextShaper::shape(*font_, "AB", 40);
    const GlyphAtlas::Entry a = atlas.glyph(*font_, line.glyphs[0].glyph, 40);
    ASSERT_GT(a.width, 0);
    // Alpha is copied out pixel by pixel before the growth, so the test compares the glyph's
    // content and not only its position.
    std::vector<uint8_t> before;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) before.push_back(atlas.image().pixel(a.x + x, a.y + y)[3]);
    // Fill past 64 x 64 so that the atlas grows.
    for (uint32_t size = 30; size < 60; size += 3) atlas.glyph(*font_, line.glyphs[1].glyph, int(size));
    EXPECT_GT(atlas.image().width, 64);
    // Asking again for the same glyph and size must give the old place: coordinates handed out
    // before the growth have to stay valid after it.
    const GlyphAtlas::Entry again = atlas.glyph(*font_, line.glyphs[0].glyph, 40);
    EXPECT_EQ(again.x, a.x);
    EXPECT_EQ(again.y, a.y);
    std::vector<uint8_t> after;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) after.push_back(atlas.image().pixel(a.x + x, a.y + y)[3]);
    EXPECT_EQ(before, after);
    EXPECT_EQ(atlas.glyph(*font_, 0xffffff, 20).width, 0);  // a bad id is blank
}

}  // namespace
