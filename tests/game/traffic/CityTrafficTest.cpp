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

// Twenty traffic cars in the demo city (default seed), for minutes of game time, as a
// player would watch them: every car keeps moving (none stands more than 30 s with no
// light or queue to excuse it, so no junction locks), none rolls over, they keep to the
// street nearly all the time, and the same seed gives the same run. A sanitized build
// runs several times slower: it watches a shorter span once (the next test compares two
// runs there).
TEST(CityTraffic, TwentyCarsKeepMovingOnTheStreets) {
#ifdef __SANITIZE_ADDRESS__
    constexpr double kSpan = 120;
    constexpr bool kTwice = false;
#else
    constexpr double kSpan = 180;
    constexpr bool kTwice = true;
#endif
    constexpr float kLongestStand = 30;  // s
    constexpr float kOffStreet = 0.02f;  // share of car-frames off the street
    auto run = [&](nlohmann::json& report) {
        TrafficCity city(20);
        city.gw.run(kSpan);
        report = city.watch->report();
        return city.gw.scene().stateHash();
    };
    nlohmann::json first, second;
    const uint64_t hash = run(first);
    ASSERT_EQ(first["count"], 20);
    for (const nlohmann::json& car : first["cars"]) {
        SCOPED_TRACE(car.dump());
        EXPECT_LE(car["longestStand"].get<float>(), kLongestStand);
        EXPECT_FALSE(car["rolled"].get<bool>());
    }
    const double carFrames = 20 * kSpan * 60;
    EXPECT_LT(first["offRoadFrames"].get<double>(), kOffStreet * carFrames) << first.dump();
    EXPECT_GT(first["distance"].get<double>(), 20 * kSpan);  // more than 1 m/s a car on average
    if (!kTwice) return;
    EXPECT_EQ(run(second), hash);
    EXPECT_EQ(second, first);
}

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
