/*
 * Builds the player, the on-foot setup and the get-in prompt in one scene, then checks that the
 * control hub takes the prompt and hides it, and that the shown prompt fits two window sizes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/Widget.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootSetup.h"
#include "game/player/PlayerTemplate.h"
#include "game/ui/GetInPrompt.h"
#include "tests/fixtures/GameWorld.h"

using namespace game;

namespace {

TEST(GetInPrompt, IsTheHubsHiddenGetInControlAndFitsSmallAndLargeWindows) {
    // Command state is shared across tests, so it is reset both before and after.
    GameControl::resetCommands();
    testing_support::GameWorld gw;
    engine::GameObject* prompt = nullptr;
    gw.scene().build([&] {
        PlayerTemplate::build(gw.scene());
        // A failed assertion leaves just this lambda, not the test, and prompt would then stay
        // null.
        ASSERT_NE(OnFootSetup::addTo(gw.scene()), nullptr);
        prompt = &GetInPrompt::build(gw.scene());
    });
    gw.step();
    ASSERT_TRUE(GameControl::manager);
    EXPECT_EQ(GameControl::manager->controlMode, ControlMode::simple);
    EXPECT_EQ(GameControl::manager->getInVehicle.get(), prompt);
    EXPECT_FALSE(prompt->activeSelf());

    prompt->setActive(true);
    EXPECT_EQ(gw.scene().find("GetInKeyLabel")->getComponent<engine::TextWidget>()->text(), "F");
    EXPECT_EQ(gw.scene().find("GetInCaption")->getComponent<engine::TextWidget>()->text(), "Get in");
    struct Size { int width, height; };
    for (const Size size : {Size{1280, 720}, Size{800, 480}}) {
        gw.input().setScreenSize(size.width, size.height);
        // The new window size reaches the layout during a frame, so the rectangle is read after a
        // step.
        gw.step();
        // x and y are the corner, z the width and w the height; the middle should fall at 640 and
        // then at 400.
        const engine::Vec4 r = prompt->getComponent<engine::Widget>()->screenRect();
        EXPECT_TRUE(r.z > 0 && r.x >= 0 && r.y >= 0 && r.x + r.z <= size.width && r.y + r.w <= size.height)
            << size.width << "x" << size.height;
        EXPECT_NEAR(r.x + r.z / 2, size.width / 2.0f, 1) << "centred";
    }
    GameControl::resetCommands();
}

}  // namespace
