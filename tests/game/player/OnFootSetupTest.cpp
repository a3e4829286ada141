/*
 * Checks that OnFootSetup::addTo completes a scene that already holds a player: both cameras go
 * onto the object tagged MainCamera, and the returned manager, the user control and the player
 * camera are linked to that object and the player. The links are read after one step, the view
 * after a further second, and the player's pose through playerReport. A scene without a player
 * must come back unchanged.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/Camera.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootSetup.h"
#include "game/player/PlayerTemplate.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/traffic/AIContoller.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;

namespace {

class OnFootSetupTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Commands and manager are static and outlive the fixture's world, so what one test leaves
        // in them would reach the next.
        game::GameControl::resetCommands();
        game::AIContoller::manager = nullptr;
    }
    testing_support::GameWorld gw;
};

// As a scene builder runs it: the scene's own camera is not enabled yet when the game adds
// its part, and must still be the one that carries the cameras.
TEST_F(OnFootSetupTest, CompletesASceneInItsBuildAroundItsOwnMainCamera) {
    game::AIContoller* manager = gw.scene().build([&] {
        GameObject& eye = gw.create("Main Camera");
        eye.setTag("MainCamera");
        eye.addComponent<Camera>();
        GameObject& player = game::PlayerTemplate::build(gw.scene());
        player.transform().setPositionAndRotation(Vec3(4, 0, 2), math::euler(0, 90, 0));
        return game::OnFootSetup::addTo(gw.scene());
    });
    ASSERT_NE(manager, nullptr);
    gw.step();

    const auto tagged = gw.scene().findAllWithTag("MainCamera");
    // Exactly one tagged object shows that the existing camera was used and no second one was
    // made.
    ASSERT_EQ(tagged.size(), 1u);
    GameObject& eye = *tagged[0];
    EXPECT_EQ(game::AIContoller::manager.get(), manager);
    EXPECT_EQ(manager->player.get(), &eye.transform());
    EXPECT_EQ(manager->playerCamera.get(), eye.getComponent<game::PlayerCamera>());
    EXPECT_EQ(manager->vehicleCamera.get(), eye.getComponent<game::VehicleCamera>());
    EXPECT_FALSE(manager->vehicleCamera->enabled());
    EXPECT_TRUE(game::GameControl::manager);

    GameObject* player = gw.scene().find("PlayerController");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getComponent<game::ThirdPersonUserControl>()->cameraTransform.get(), &eye.transform());
    EXPECT_EQ(manager->playerCamera->target.get(), &player->transform());
    // Behind the player, looking its way, once the view has eased in from its start.
    gw.run(1.0);
    // A dot product of 0.95 allows the view to lag the player's heading by about 18 degrees.
    EXPECT_GT(glm::dot(eye.transform().forward(), player->transform().forward()), 0.95f);

    const nlohmann::json report = game::OnFootSetup::playerReport(gw.scene());
    EXPECT_NEAR(report["position"][0].get<float>(), 4, 0.05f);
    EXPECT_NEAR(report["heading"].get<float>(), 90, 0.5f);
}

TEST_F(OnFootSetupTest, ASceneWithoutAPlayerIsLeftAlone) {
    // Comparing the count catches objects that were added before the missing player was noticed.
    const size_t before = gw.scene().objectCount();
    EXPECT_EQ(game::OnFootSetup::addTo(gw.scene()), nullptr);
    EXPECT_EQ(gw.scene().objectCount(), before);
    EXPECT_TRUE(game::OnFootSetup::playerReport(gw.scene()).is_null());
}

}  // namespace
