/*
 * Draws a HUD into a CPU canvas and judges the picture by counting the pixels that differ from an
 * expected background, so text is checked by where it leaves ink and not glyph by glyph. The
 * status labels are issued during a world step's GUI pass and read afterwards, either through
 * drawTo or as quads through buildDrawList. A separate table test compares formatted numbers under
 * two decimal separators.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/ui/Button.h"
#include "engine/ui/CpuCanvas.h"
#include "engine/ui/Gui.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/NumberFormat.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/UiSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Where a test leaves its pictures: $CITYDRIVE_SCREENSHOT_DIR, or nowhere.
void keep(const CpuCanvas& canvas, const std::string& name) {
    if (const char* dir = std::getenv("CITYDRIVE_SCREENSHOT_DIR")) {
        EXPECT_TRUE(canvas.writePng((std::filesystem::path(dir) / name).string()));
    }
}

// Counts pixels in a screen rectangle (origin bottom-left) that differ from `bg`.
int inked(const Image& img, Vec4 rect, const uint8_t* bg) {
    int n = 0;
    // The rectangle's z is its width and w its height. Nothing clips it to the picture, so callers
    // must pass one that lies inside the image.
    for (int y = int(rect.y); y < int(rect.y + rect.w); ++y)
        for (int x = int(rect.x); x < int(rect.x + rect.z); ++x) {
            // Image rows count from the top and the rectangle from the bottom: in a 720 px picture
            // y = 0 is row 719.
            const uint8_t* p = img.pixel(x, img.height - 1 - y);
            // The three channel differences are summed, so rounding and faint edge pixels up to 60
            // in total do not count as ink.
            if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 60) ++n;
        }
    return n;
}

struct StatusLabels : Component {
    void onGUI() override {
        GuiStyle style = Gui::labelStyle();
        style.fontSize = 40;
        Gui::setColor(Vec4(1, 1, 1, 1));
        // Gives 870 on a screen 1280 px wide, the left edge that the tests below look for.
        const float x = float(input().screenWidth()) - 400 - 10;
        Gui::label({x, 120, 400, 50}, "Max Vehicles: " + NumberFormat::user().integer(0) + "/8", style);
        Gui::label({x, 220, 400, 50}, "FPS: " + NumberFormat::user().fixed(59.94, 1), style);
    }
};

TEST(HudDrawTest, APersianLabelAndAButtonAreDrawn) {
    TestWorld tw;
    auto& ui = tw.world().addSystem<UiSystem>(tw.world());
    auto& bar = tw.create("TopBar").addComponent<ImageWidget>();
    bar.place(Anchor::Top, {0, 0}, {1280, 90});
    bar.color = Vec4(0.1f, 0.15f, 0.3f, 1);
    auto& label = tw.create("Speed", &bar.transform()).addComponent<TextWidget>();
    label.stretch(20, 0, 20, 0);
    label.fontSize = 44;
    label.setText("سرعت: ۱۲۰ کیلومتر بر ساعت (km/h)");
    auto& button = tw.create("GetIn").addComponent<Button>();
    button.place(Anchor::BottomRight, {-40, 40}, {260, 110});
    button.color = Vec4(0.1f, 0.6f, 0.2f, 1);
    auto& caption = tw.create("GetInText", &button.transform()).addComponent<TextWidget>();
    caption.stretch();
    caption.fontSize = 40;
    caption.align = TextAlign::Center;
    caption.setText("سوار شو");
    tw.create("status").addComponent<StatusLabels>();
    tw.step(2);  // labels show in the frame after their GUI pass

    CpuCanvas canvas(1280, 720, Vec4(0.3f, 0.3f, 0.3f, 1));
    ui.drawTo(canvas);
    keep(canvas, "hud.png");
    const Image& img = canvas.image();
    // The fill colours as bytes, rounded: 0.3 * 255 = 76.5 becomes 77, 0.15 * 255 = 38.25 becomes
    // 38. They must be changed together with the colours set above.
    const uint8_t grey[3] = {77, 77, 77};
    const uint8_t barColor[3] = {26, 38, 77};
    const uint8_t green[3] = {26, 153, 51};
    // The button's centre: 40 px of margin plus half of 260 from the right edge, and 40 + 55 = 95
    // px up from the bottom.
    const uint8_t* mid = img.pixel(1280 - 40 - 130, 720 - 1 - 95);
    EXPECT_NEAR(mid[1], 153, 30);  // the button, under its caption's middle gap or ink
    EXPECT_GT(inked(img, button.screenRect(), green), 200);  // its caption
    // The Persian label reads right to left: it is aligned to the right of the bar.
    const Vec4 r = label.screenRect();
    const int right = inked(img, Vec4(r.x + r.z / 2, r.y, r.z / 2, r.w), barColor);
    const int left = inked(img, Vec4(r.x, r.y, r.z / 4, r.w), barColor);
    EXPECT_GT(right, 1000);
    EXPECT_EQ(left, 0);
    // The status labels start 410 px from the right edge, 120 and 220 px from the top.
    EXPECT_GT(inked(img, Vec4(870, 720 - 170, 400, 50), grey), 100);
    // This strip ends at x = 860, 10 px short of the labels, so any ink in it means that text has
    // spilled out to the left.
    EXPECT_EQ(inked(img, Vec4(700, 720 - 170, 160, 50), grey), 0);
    EXPECT_GT(inked(img, Vec4(870, 720 - 270, 400, 50), grey), 100);
}

TEST(HudDrawTest, LabelsDrawOnlyInTheGuiPassAndKeepTheirRectangle) {
    TestWorld tw;
    auto& ui = tw.world().addSystem<UiSystem>(tw.world());
    Gui::label({0, 0, 100, 20}, "outside");  // not in a pass: nothing, never a crash
    tw.create("status").addComponent<StatusLabels>();
    tw.step();
    UiDrawList list;
    ui.buildDrawList(list);
    ASSERT_FALSE(list.quads().empty());
    float minX = 1e9f, maxTop = 0;
    for (const UiQuad& q : list.quads()) {
        minX = std::min(minX, q.rect.x);
        // GUI rectangles count from the top and quads from the bottom, so this turns a quad's
        // upper edge back into its distance from the top of a 720 px screen.
        maxTop = std::max(maxTop, 720 - q.rect.y - q.rect.w);
        EXPECT_EQ(q.color, Vec4(1));
        EXPECT_NE(q.texture, nullptr);
    }
    EXPECT_GE(minX, 870);
    EXPECT_LT(minX, 880);
    EXPECT_GE(maxTop, 120);
}

TEST(NumberFormatTest, NumbersUseTheLocaleSeparator) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const NumberFormat dot(std::locale::classic());
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete.
    const NumberFormat comma(std::locale(std::locale::classic(), new Comma));
    struct Case {
        double v;
        int digits;
        const char* withDot;
        const char* withComma;
    };
    // The edge cases: 59.96 rounds up into the next whole number, -0.04 rounds to zero and loses
    // its minus sign, large values get no grouping, and a request for 99 digits is capped. NaN and
    // infinity become words, whatever the locale.
    const Case cases[] = {
        {59.94, 1, "59.9", "59,9"}, {59.96, 1, "60.0", "60,0"}, {0, 1, "0.0", "0,0"},
        {-0.04, 1, "0.0", "0,0"},   {-2.5, 1, "-2.5", "-2,5"},  {1234567.25, 2, "1234567.25", "1234567,25"},
        {7, 0, "7", "7"},           {1.5, 99, "1.500000000000000", "1,500000000000000"},
        {std::nan(""), 1, "NaN", "NaN"}, {-INFINITY, 1, "-Infinity", "-Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dot.fixed(c.v, c.digits), c.withDot) << c.v;
        EXPECT_EQ(comma.fixed(c.v, c.digits), c.withComma) << c.v;
    }
    EXPECT_EQ(comma.integer(-1), "-1");
    EXPECT_EQ(comma.integer(8), "8");
}

}  // namespace
