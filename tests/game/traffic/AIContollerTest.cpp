/*
 * Checks the life of the static AIContoller::manager reference and the status overlay the manager
 * draws. The manager registers itself at creation, provided its player camera is already set, so
 * the helpers assemble it inside a scene build. The overlay is tested twice: as computed labels
 * for several screen widths, and as the quads that reach the UI after the GUI pass.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/UiSystem.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/traffic/AIContoller.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;
using game::AIContoller;

namespace {

// A locale whose decimal separator is a comma, whatever the machine has installed.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};
// The locale owns the facet made with new and deletes it with the last locale that uses it, so
// nothing here has to free it.
NumberFormat commaFormat() { return NumberFormat(std::locale(std::locale::classic(), new CommaDecimals)); }

class AIContollerTest : public ::testing::Test {
protected:
    // The manager on its own object, with both cameras on one main-camera object.
    AIContoller& make() {
        // Creation hooks wait until the build ends, so the manager sees the cameras assigned after
        // addComponent.
        return gw.scene().build([&]() -> AIContoller& {
            cameras = &gw.create("Main Camera");
            auto& onFoot = cameras->addComponent<game::PlayerCamera>();
            auto& chase = cameras->addComponent<game::VehicleCamera>();
            auto& m = gw.create("AIController").addComponent<AIContoller>();
            m.playerCamera = onFoot;
            m.vehicleCamera = chase;
            m.numberFormat = commaFormat();
            return m;
        });
    }
    // The reference is static, so it is cleared before the next test builds its own manager.
    void TearDown() override { AIContoller::manager = nullptr; }

    testing_support::GameWorld gw;
    GameObject* cameras = nullptr;
};

TEST_F(AIContollerTest, RegistersAtCreationWithThePlayerCameraAsReferencePoint) {
    AIContoller& m = make();
    EXPECT_EQ(AIContoller::manager.get(), &m);
    EXPECT_EQ(m.player.get(), &cameras->transform());
    gw.scene().destroy(m.gameObject());
    gw.step();
    EXPECT_FALSE(AIContoller::manager);
    // Once the object is gone the reference reads as null, and using it throws instead of reaching
    // a destroyed component.
    EXPECT_THROW(AIContoller::manager->maxVehicles, MissingReference);
}

TEST_F(AIContollerTest, WithoutThePlayerCameraCreationStopsBeforeRegistering) {
    Log::resetOnce();
    LogCapture log;
    // Added outside a build, the component is created at once, before a camera could be assigned.
    AIContoller& m = gw.create("AIController").addComponent<AIContoller>();
    EXPECT_FALSE(AIContoller::manager);
    EXPECT_FALSE(m.player);
    EXPECT_EQ(log.count("AIContoller"), 1);
}

TEST_F(AIContollerTest, OverlayLinesAndRectanglesFollowTheScreenWidth) {
    AIContoller& m = make();
    gw.step();  // 60 frames per second
    // A negative count is printed as it stands, not raised to zero.
    m.currentHumans = -1;
    struct Case { float width, x; };
    // The left edge is the width minus 410, for example 1280 - 410 = 870: a label 400 wide with a
    // margin of 10.
    for (const Case c : {Case{1280, 870}, Case{1920, 1510}, Case{800, 390}}) {
        const auto labels = m.statusLabels(c.width);
        const char* texts[] = {"Max Vehicles: 0/8", "Max Humans: -1/8", "FPS: 60,0"};
        const float tops[] = {120, 170, 220};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(labels[i].text, texts[i]);
            EXPECT_FLOAT_EQ(labels[i].rect.x, c.x);
            EXPECT_FLOAT_EQ(labels[i].rect.y, tops[i]);
            EXPECT_FLOAT_EQ(labels[i].rect.width, 400);
            EXPECT_FLOAT_EQ(labels[i].rect.height, 50);
        }
    }
    m.numberFormat = NumberFormat(std::locale::classic());
    EXPECT_EQ(m.statusLabels(1280)[2].text, "FPS: 60.0");
}

TEST_F(AIContollerTest, AFrameOfNoTimeKeepsThePreviousFrameRate) {
    AIContoller& m = make();
    gw.step(1, 1.0f / 40.0f);
    EXPECT_FLOAT_EQ(m.frameRate(), 40);
    // A rate taken from this frame would divide by zero, so the 40 from the frame before has to
    // remain.
    gw.step(1, 0.0f);
    EXPECT_FLOAT_EQ(m.frameRate(), 40);
    EXPECT_EQ(m.statusLabels(1280)[2].text, "FPS: 40,0");
}

// The labels drawn in the GUI pass lie in the overlay's column at the right of the screen
// (the pass's labels show in the next frame's overlay; pixels there count from the bottom).
TEST(AIContollerOverlayTest, TheGuiPassDrawsInTheRightColumnOnlyWhileShown) {
    for (int width : {1280, 1920}) {
        SCOPED_TRACE(width);
        testing_support::GameWorld::Options o;
        o.width = width;
        testing_support::GameWorld gw(o);
        AIContoller& m = gw.scene().build([&]() -> AIContoller& {
            GameObject& eye = gw.create("Main Camera");
            auto& c = gw.create("AIController").addComponent<AIContoller>();
            c.playerCamera = eye.addComponent<game::PlayerCamera>();
            c.vehicleCamera = eye.addComponent<game::VehicleCamera>();
            return c;
        });
        gw.step(3);
        UiDrawList drawn;
        gw.ui().buildDrawList(drawn);
        ASSERT_FALSE(drawn.quads().empty());
        const float x = float(width) - 410;
        for (const UiQuad& q : drawn.quads()) {
            EXPECT_GE(q.rect.x, x - 0.5f);
            EXPECT_LE(q.rect.x + q.rect.z, x + 400.5f);
            // The labels cover 120 to 270 from the top, the last starting at 220 and being 50
            // high. Counted from the bottom, that is the height minus 270 up to the height minus
            // 120, with half a pixel of slack.
            EXPECT_GE(q.rect.y, float(o.height) - 270 - 0.5f);
            EXPECT_LE(q.rect.y + q.rect.w, float(o.height) - 120 + 0.5f);
        }

        m.showStatus = false;
        // The first step may still show labels from the pass before, so the overlay is read after
        // the second.
        gw.step(2);
        UiDrawList hidden;
        gw.ui().buildDrawList(hidden);
        EXPECT_TRUE(hidden.quads().empty());
        // This test has no fixture to clear the static reference, and the next width builds a new
        // world.
        AIContoller::manager = nullptr;
    }
}

}  // namespace
