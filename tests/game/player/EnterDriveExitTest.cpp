#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/city/CityScenes.h"
#include "engine/core/InputScript.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/player/DriveVehicle.h"
#include "game/player/OnFootSetup.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarTemplates.h"
#include "tests/fixtures/GameWorld.h"

namespace {

// The checked-in run of a new player: walk to the nearest parked car, get in, drive a lap
// and get out, on the city scene set up as the game sets it up.
TEST(EnterDriveExit, ScriptedRunWalksDrivesALapAndGetsOut) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    game::OnFootSetup::install(world);
    game::CarTemplates::registerAll(world.templates());
    game::DriveVehicle::install(world);
    content::CityScenesOptions options;
    options.afterBuild = [](engine::Scene& s) { game::OnFootSetup::addTo(s); };
    std::string error;
    ASSERT_TRUE(content::registerScenes(world, options, error)) << error;
    auto script = engine::InputScript::load(CITYDRIVE_ENTRY_FILE, error);
    ASSERT_TRUE(script) << error;
    world.setInputScript(std::move(*script));
    ASSERT_TRUE(world.loadScene("city"));

    nlohmann::json whileDriving;
    for (int i = 0; i < 60 * 40 && !world.quitRequested(); ++i) {
        world.tick(1.0f / 60.0f);
        if (whileDriving.is_null() && world.time().time() > 18) whileDriving = world.report(1.0)["vehicle"];
    }
    ASSERT_TRUE(world.quitRequested());
    ASSERT_TRUE(whileDriving.is_object());
    EXPECT_TRUE(whileDriving["current"].is_string()) << whileDriving.dump();
    EXPECT_FALSE(whileDriving["onFoot"].get<bool>());

    const nlohmann::json report = world.report(1.0);
    const nlohmann::json& vehicle = report["vehicle"];
    EXPECT_TRUE(vehicle["current"].is_null());
    EXPECT_TRUE(vehicle["onFoot"].get<bool>());
    ASSERT_EQ(vehicle["rides"].size(), 1u) << vehicle.dump();
    const nlohmann::json& ride = vehicle["rides"][0];
    EXPECT_EQ(ride["vehicle"], whileDriving["current"]);
    EXPECT_FALSE(ride["bailedOut"].get<bool>());
    EXPECT_GT(ride["leftAt"].get<double>(), ride["seatedAt"].get<double>());
    EXPECT_GT(report["distanceDriven"].get<float>(), 150);

    engine::GameObject* player = world.scene().find("PlayerController");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->transform().parent(), nullptr);
    EXPECT_TRUE(player->getComponent<game::ThirdPersonCharacter>()->enabled());
    EXPECT_NEAR(player->transform().position().y, 0, 0.2f);
    auto* drive = player->getComponent<game::DriveVehicle>();
    EXPECT_EQ(drive->vehicleAI->vehicleStatus, game::VehicleStatus::EmptyOn);
}

}  // namespace
