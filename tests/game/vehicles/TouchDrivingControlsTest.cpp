/*
 * Presses and releases on-screen buttons and checks the driving commands that appear in the static
 * fields of GameControl. A press goes through the button to the touch panel, which writes the
 * command that the tests then read back. Because those fields are static they outlive each test's
 * world, so the fixture resets them both before and after every test.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "game/player/GameControl.h"
#include "game/player/TouchDrivingControls.h"
#include "tests/fixtures/GameWorld.h"

using namespace game;

namespace {

class TouchControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameControl::resetCommands();
        hub = &gw.create("GameControl").addComponent<GameControl>();
        hub->controlMode = ControlMode::touch;
        TouchDrivingControls& c = gw.create("DrivingPanel").addComponent<TouchDrivingControls>();
        c.accelerate = &button("Accelerate");
        c.brakeReverse = &button("Reverse");
        c.left = &button("Left");
        c.right = &button("Right");
        c.handBrake = &button("HandBrake");
        c.boost = &button("Boost");
        c.getIn = &button("GetIn");
        c.getOut = &button("GetOut");
        c.jump = &button("Jump");
        controls = &c;
        // Runs only after all nine buttons are assigned, so the panel's first step finds its
        // references complete.
        gw.step();
    }
    void TearDown() override { GameControl::resetCommands(); }
    engine::Button& button(const char* name) { return gw.create(name).addComponent<engine::Button>(); }
    engine::Button& find(const char* name) { return *gw.scene().find(name)->getComponent<engine::Button>(); }

    testing_support::GameWorld gw;
    GameControl* hub = nullptr;
    TouchDrivingControls* controls = nullptr;
};

TEST_F(TouchControlsTest, HeldControlsSendTheirCommandUntilReleased) {
    struct Case {
        const char* button;
        // A function rather than a stored value, because the static field must be read twice, once
        // while held and again after release. The bool-like commands are cast to float so that one
        // comparison serves every row.
        std::function<float()> read;
        float held;
    };
    const Case cases[] = {
        {"Accelerate", [] { return GameControl::accelFwd; }, 1},
        {"Reverse", [] { return GameControl::accelBack; }, -1},
        {"Left", [] { return GameControl::steerAmount; }, -1},
        {"Right", [] { return GameControl::steerAmount; }, 1},
        {"HandBrake", [] { return float(GameControl::brake); }, 1},
        {"Boost", [] { return float(GameControl::shift); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        find(c.button).press(1);
        EXPECT_EQ(c.read(), c.held);
        // The release carries the same finger number as the press, since the button tracks which
        // fingers hold it.
        find(c.button).release(1);
        EXPECT_EQ(c.read(), 0);
    }
}

TEST_F(TouchControlsTest, LeftAndRightTogetherCancel) {
    find("Left").press(1);
    find("Right").press(2);
    EXPECT_EQ(GameControl::steerAmount, 0);
    find("Left").release(1);
    EXPECT_EQ(GameControl::steerAmount, 1);  // right is still held
}

// The refused press at about 2.9 s must not restart the lock. If it did, the press at about 3.1 s
// (2.9 + 0.2) would still be refused and driving would stay true.
TEST_F(TouchControlsTest, GetInAndOutAreLockedForThreeSeconds) {
    find("GetIn").press(1);
    find("GetIn").release(1);
    EXPECT_TRUE(GameControl::driving);
    find("GetOut").press(1);
    find("GetOut").release(1);
    EXPECT_TRUE(GameControl::driving);  // within 3 s of getting in
    gw.run(2.9);
    find("GetOut").press(1);
    EXPECT_TRUE(GameControl::driving);
    find("GetOut").release(1);
    gw.run(0.2);
    find("GetOut").press(1);
    EXPECT_FALSE(GameControl::driving);
}

TEST_F(TouchControlsTest, JumpOncePerPress) {
    find("Jump").press(1);
    EXPECT_TRUE(GameControl::jump);
    GameControl::jump = false;  // the on-foot reader takes it
    find("Jump").press(2);      // a second finger on the held control is no new press
    EXPECT_FALSE(GameControl::jump);
    // Both fingers have to lift before the control counts as free, so the next press is a new one
    // and sets jump again.
    find("Jump").release(1);
    find("Jump").release(2);
    find("Jump").press(1);
    EXPECT_TRUE(GameControl::jump);
}

TEST_F(TouchControlsTest, PressesWithoutAHubAreIgnored) {
    // From here the fixture's hub pointer dangles and must not be used. The command itself can
    // still be read because it is static.
    gw.scene().destroyImmediate(hub->gameObject());
    EXPECT_NO_THROW(find("Accelerate").press(1));
    EXPECT_EQ(GameControl::accelFwd, 0);
}

}  // namespace
