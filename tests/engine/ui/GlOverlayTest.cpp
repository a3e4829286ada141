/*
 * Runs a single world step with an offscreen renderer and a component that issues one GUI label,
 * then counts bright pixels where that label belongs. The capture is requested before the step, so
 * the picture read back is of the same frame whose GUI pass issued the label. Without offscreen GL
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct WhiteLabel : Component {
    void onGUI() override {
        GuiStyle style = Gui::labelStyle();
        style.fontSize = 40;
        Gui::setColor({1, 1, 1, 1});
        Gui::label({10, 10, 300, 60}, "MMMMMMMM", style);
    }
};

// Widgets and the labels of a frame's GUI pass are in that same frame's picture.
TEST(GlOverlayTest, GuiPassAndWidgetsLandInTheSameFrame) {
    TestWorld tw;
    RenderSettings rs;
    rs.mode = RenderMode::Offscreen;
    rs.width = 320;
    rs.height = 240;
    auto& render = tw.world().addSystem<RenderSystem>(tw.world(), rs);
    if (render.mode() != RenderMode::Offscreen) GTEST_SKIP() << "no offscreen GL here";
    tw.world().addSystem<UiSystem>(tw.world());
    tw.input().setScreenSize(320, 240);
    GameObject& cam = tw.create("cam");
    Camera& c = cam.addComponent<Camera>();
    c.setClearFlags(CameraClear::SolidColor);
    c.setBackgroundColor({0, 0, 0, 1});
    tw.create("label").addComponent<WhiteLabel>();

    render.requestCapture();
    tw.step();
    ASSERT_TRUE(render.capturedFrame());
    const Image& img = *render.capturedFrame();
    int bright = 0;
    // The label's box, 10..310 x 10..70 from the top-left.
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 310; ++x) bright += img.pixel(x, y)[0] > 128;
    // The background is black and the text white, so bright pixels are the text's; 200 of the
    // box's 18000 is a loose floor that needs no exact glyph shapes.
    EXPECT_GT(bright, 200);
}

}  // namespace
