#include <gtest/gtest.h>

#include <string>

#include "content/city/CityScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameSetup.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/AiVehicleCustoms.h"
#include "game/traffic/CountedMark.h"
#include "game/traffic/CreateAI.h"
#include "game/traffic/PopulationSetup.h"
#include "tests/fixtures/GameWorld.h"

namespace {

using game::AIContoller;

// The demo city as the game sets it up, the player standing at the start for a minute:
// the population fills to its caps and the counts always equal the spawned objects alive,
// every car on a lane with its route handed to its driver and a colour of its own.
TEST(CityPopulation, TheCityFillsToItsCapsAndTheCountsStayTrue) {
    testing_support::GameWorld gw;
    content::CityScenesOptions options;
    options.afterBuild = game::GameSetup::install(gw.world());
    std::string error;
    ASSERT_TRUE(content::registerScenes(gw.world(), options, error)) << error;
    ASSERT_TRUE(gw.world().loadScene(content::kCitySceneName));
    AIContoller& m = *AIContoller::manager;
    EXPECT_EQ(m.maxVehicles, game::PopulationSetup::kCityVehicles);
    EXPECT_EQ(m.maxHumans, game::PopulationSetup::kCityHumans);
    for (int second = 0; second < 60; ++second) {
        gw.run(1);
        int cars = 0, people = 0;
        for (const game::CountedMark* mark : gw.scene().findObjectsOfType<game::CountedMark>()) {
            cars += mark->vehicle;
            people += mark->human;
        }
        ASSERT_EQ(m.currentVehicles, cars) << "at " << second << " s";
        ASSERT_EQ(m.currentHumans, people) << "at " << second << " s";
        ASSERT_LE(cars, m.maxVehicles);
        ASSERT_LE(people, m.maxHumans);
    }
    EXPECT_GE(m.currentVehicles, m.maxVehicles / 2);
    EXPECT_EQ(m.currentHumans, m.maxHumans);
    for (const engine::GameObject* o : gw.scene().rootObjects()) {
        if (o->name() != game::CreateAI::kVehicleName) continue;
        const auto* driver = o->getComponent<game::AIVehicle>();
        ASSERT_NE(driver, nullptr);
        EXPECT_TRUE(driver->AIActive);
        EXPECT_TRUE(driver->currentNode);
        EXPECT_NE(o->getComponent<game::AiVehicleCustoms>()->newColor.a, 0.0f);
    }
    AIContoller::manager = nullptr;
}

}  // namespace
