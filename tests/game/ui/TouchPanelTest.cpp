/*
 * Drives the on-screen touch controls in a test world and checks which panel shows, what its
 * buttons and stick do, and that no two controls overlap. The fixture builds the player, the
 * on-foot parts and the touch panel into one scene and runs a frame. Tests then switch between
 * walking and driving through the vehicle camera, post touches as input and step again before
 * reading results. Button commands land in static fields of GameControl, so SetUp and TearDown
 * both reset them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootSetup.h"
#include "game/player/PlayerTemplate.h"
#include "game/traffic/AIContoller.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Widget.h"
#include "game/ui/TouchPanel.h"
#include "tests/fixtures/GameWorld.h"

using namespace game;
using testing_support::GameWorld;

namespace {

class TouchPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameControl::resetCommands();
        gw.scene().build([&] {
            PlayerTemplate::build(gw.scene());
            ASSERT_NE(OnFootSetup::addTo(gw.scene()), nullptr);
            panel = &TouchPanel::build(gw.scene());
        });
        gw.step();
    }
    void TearDown() override { GameControl::resetCommands(); }
    // Dereferences the result at once, so the name must exist in the scene.
    engine::GameObject& named(const char* name) { return *gw.scene().find(name); }

    GameWorld gw;
    // Set inside the build callback and not owned by the fixture.
    TouchPanel* panel = nullptr;
};

TEST_F(TouchPanelTest, PutsTheHubInTouchModeWithTheGetInControlHidden) {
    ASSERT_TRUE(GameControl::manager);
    EXPECT_EQ(GameControl::manager->controlMode, ControlMode::touch);
    ASSERT_TRUE(GameControl::manager->getInVehicle);
    EXPECT_FALSE(GameControl::manager->getInVehicle->activeSelf());
    EXPECT_TRUE(panel->footPanel->activeInHierarchy());
    EXPECT_FALSE(panel->drivePanel->activeInHierarchy());
}

TEST_F(TouchPanelTest, DrivingPanelShowsExactlyWhileTheChaseCameraIsOn) {
    // Only the camera is switched and no car is entered; the panels follow it on the next frame.
    AIContoller::manager->vehicleCamera->setEnabled(true);
    gw.step();
    EXPECT_TRUE(panel->drivePanel->activeInHierarchy());
    EXPECT_FALSE(panel->footPanel->activeInHierarchy());
    AIContoller::manager->vehicleCamera->setEnabled(false);
    gw.step();
    EXPECT_FALSE(panel->drivePanel->activeInHierarchy());
    EXPECT_TRUE(panel->footPanel->activeInHierarchy());
}

TEST_F(TouchPanelTest, DrivingButtonsSendTheirCommandsWhileHeld) {
    AIContoller::manager->vehicleCamera->setEnabled(true);
    gw.step();
    // No release is posted for either button, so the commands can only drop back because the panel
    // was hidden.
    gw.input().postUiButton("Accelerate", true);
    gw.input().postUiButton("HandBrake", true);
    gw.step();
    EXPECT_EQ(GameControl::accelFwd, 1.0f);
    EXPECT_TRUE(GameControl::brake);
    // Leaving the car hides the driving panel: held buttons let go of their commands.
    AIContoller::manager->vehicleCamera->setEnabled(false);
    gw.step(2);
    EXPECT_EQ(GameControl::accelFwd, 0.0f);
    EXPECT_FALSE(GameControl::brake);
}

// A thumb on one control must never press another: on foot and driving, with the get-in
// button shown (as by any handle trigger), at a large and a small window.
TEST_F(TouchPanelTest, NoTwoControlsOnScreenOverlap) {
    struct Size { int width, height; };
    for (const Size size : {Size{1280, 720}, Size{800, 480}}) {
        gw.input().setScreenSize(size.width, size.height);
        for (const bool driving : {false, true}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (driving ? " driving" : " on foot"));
            AIContoller::manager->vehicleCamera->setEnabled(driving);
            GameControl::manager->getInVehicle->setActive(true);
            gw.step(2);  // the panels switch, then the new ones are laid out
            std::vector<const engine::Widget*> controls;
            for (const engine::Widget* w : gw.scene().findObjectsOfType<engine::Widget>())
                if (w->interactive() && w->shown()) controls.push_back(w);
            // The fixed count keeps the test from passing on an empty list. A control added to
            // either panel changes the number expected here.
            EXPECT_EQ(controls.size(), driving ? 9u : 4u);
            for (size_t i = 0; i < controls.size(); ++i) {
                // x and y are a corner of the control, z its width and w its height, in the same
                // units as the window size.
                const engine::Vec4 a = controls[i]->screenRect();
                EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.z <= size.width && a.y + a.w <= size.height)
                    << controls[i]->gameObject().name() << " leaves the screen";
                // Starting at i + 1 compares each pair once: 9 controls give 36 pairs, 4 give 6.
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const engine::Vec4 b = controls[j]->screenRect();
                    // Touching edges count as apart: a control at x 0 with width 100 and another
                    // at x 100 satisfy 100 <= 100.
                    const bool apart = a.x + a.z <= b.x || b.x + b.z <= a.x || a.y + a.w <= b.y || b.y + b.w <= a.y;
                    EXPECT_TRUE(apart) << controls[i]->gameObject().name() << " overlaps "
                                       << controls[j]->gameObject().name();
                }
            }
        }
    }
}

TEST_F(TouchPanelTest, MovementStickWalksThePlayer) {
    engine::GameObject& player = named("PlayerController");
    const engine::Vec3 start = player.transform().position();
    const engine::Vec4 r = named("MoveStick").getComponent<engine::Joystick>()->screenRect();
    const engine::Vec2 centre(r.x + r.z / 2, r.y + r.w / 2);
    gw.input().postPointer(1, centre, true);
    // The press gets a frame of its own before the move, so the stick sees a touch that starts at
    // its centre and is then dragged by half its height.
    gw.step();
    gw.input().postPointerMove(1, centre + engine::Vec2(0, r.w / 2));
    // No release is posted, so the stick stays pushed for the whole run.
    gw.run(2.0);
    EXPECT_GT(glm::length(player.transform().position() - start), 2.0f);
}

}  // namespace
