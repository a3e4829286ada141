#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootSetup.h"
#include "game/player/PlayerTemplate.h"
#include "game/traffic/AIContoller.h"
#include "engine/ui/Joystick.h"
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
    engine::GameObject& named(const char* name) { return *gw.scene().find(name); }

    GameWorld gw;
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

TEST_F(TouchPanelTest, MovementStickWalksThePlayer) {
    engine::GameObject& player = named("PlayerController");
    const engine::Vec3 start = player.transform().position();
    const engine::Vec4 r = named("MoveStick").getComponent<engine::Joystick>()->screenRect();
    const engine::Vec2 centre(r.x + r.z / 2, r.y + r.w / 2);
    gw.input().postPointer(1, centre, true);
    gw.step();
    gw.input().postPointerMove(1, centre + engine::Vec2(0, r.w / 2));
    gw.run(2.0);
    EXPECT_GT(glm::length(player.transform().position() - start), 2.0f);
}

}  // namespace
