#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "content/city/CityScenes.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameSetup.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/TrafficWatch.h"
#include "tests/fixtures/GameWorld.h"

namespace {

using game::TrafficWatch;

// The demo city as the game sets it up (default seed), with `cars` traffic cars placed on
// its way points.
struct TrafficCity {
    testing_support::GameWorld gw;
    TrafficWatch* watch = nullptr;

    explicit TrafficCity(int cars) {
        content::CityScenesOptions options;
        options.afterBuild = game::GameSetup::install(gw.world());
        std::string error;
        EXPECT_TRUE(content::registerScenes(gw.world(), options, error)) << error;
        EXPECT_TRUE(gw.world().loadScene(content::kCitySceneName));
        watch = &TrafficWatch::populate(gw.scene(), cars);
    }
    ~TrafficCity() { game::AIContoller::manager = nullptr; }
};

// The same seed gives the same city with traffic, step for step.
TEST(CityTraffic, SameSeedSameState) {
    auto run = [] {
        TrafficCity city(20);
        city.gw.run(30);
        return city.gw.scene().stateHash();
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
