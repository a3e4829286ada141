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
// light or queue to excuse it, so no junction locks), none rolls over and none leaves the
// street (a car knocked onto a pavement counts until it is back; the drivers neither
// swerve round parked cars nor back out of a queue across the kerb, and this run has no
// car-frame off the street: the share left is a margin for one short knock). A sanitized
// build runs several times slower and watches a shorter span, where one knock weighs more.
// The next test holds the same seed to the same run.
TEST(CityTraffic, TwentyCarsKeepMovingOnTheStreets) {
    // Share of car-frames off the street.
#ifdef __SANITIZE_ADDRESS__
    constexpr double kSpan = 120;
    constexpr float kOffStreet = 0.005f;
#else
    constexpr double kSpan = 360;
    constexpr float kOffStreet = 0.001f;
#endif
    constexpr float kLongestStand = 30;  // s
    TrafficCity city(20);
    city.gw.run(kSpan);
    const nlohmann::json report = city.watch->report();
    ASSERT_EQ(report["count"], 20);
    for (const nlohmann::json& car : report["cars"]) {
        SCOPED_TRACE(car.dump());
        EXPECT_LE(car["longestStand"].get<float>(), kLongestStand);
        EXPECT_FALSE(car["rolled"].get<bool>());
    }
    const double carFrames = 20 * kSpan * 60;
    EXPECT_LT(report["offRoadFrames"].get<double>(), kOffStreet * carFrames) << report.dump();
    EXPECT_GT(report["distance"].get<double>(), 20 * kSpan);  // more than 1 m/s a car on average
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
