/*
 * Plays a recorded input script on the track scene without a window and judges the drive by the
 * report the world gives afterwards. The templates, the track drive and the scenes are registered
 * and the script is set before the scene loads; then fixed ticks run until the drive asks to quit.
 * The checks use wide bounds on speed, path and distance, not exact values.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/city/CityScenes.h"
#include "engine/core/InputScript.h"
#include "engine/core/Scene.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/TrackDrive.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/fixtures/GameWorld.h"

using namespace game;

namespace {

// The checked-in drive on the track scene, as `citydrive --headless --scene track
// --input drive.txt --report r.json` runs it.
TEST(ScriptedDrive, TrackDriveReportsPathAndTopSpeed) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    CarTemplates::registerAll(world.templates());
    TrackDrive::install(world);
    std::string error;
    ASSERT_TRUE(content::registerScenes(world, {}, error)) << error;
    auto script = engine::InputScript::load(CITYDRIVE_DRIVE_FILE, error);
    ASSERT_TRUE(script) << error;
    world.setInputScript(std::move(*script));
    ASSERT_TRUE(world.loadScene("track"));
    // At most 1200 ticks, 20 s of game time; the check after the loop tells a drive that quit from
    // one that ran out of ticks.
    for (int i = 0; i < 60 * 20 && !world.quitRequested(); ++i) world.tick(1.0f / 60.0f);
    EXPECT_TRUE(world.quitRequested());

    VehicleControl* car = world.scene().findObjectOfType<VehicleControl>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gameObject().getComponent<AIVehicle>()->vehicleStatus, VehicleStatus::Player);
    const nlohmann::json drive = world.report(1.0)["drive"];
    ASSERT_TRUE(drive.is_object());
    const float top = drive["topSpeed"];
    EXPECT_GT(top, 120);
    EXPECT_LT(top, 220);
    const auto& path = drive["path"];
    // Must stop the test here, since the lookup below takes path.back(), which an empty path
    // lacks.
    ASSERT_GT(path.size(), 30u);
    // Straight along the diagonal for 8 s, then off to the right of it, at rest on the
    // track at the end.
    auto at = [&](double t) -> engine::Vec3 {
        // The first sample at or after t, or the last one if none is that late, so at(1e9) gives
        // the end of the drive.
        const nlohmann::json* q = &path.back();
        for (const auto& p : path)
            if (p["t"].get<double>() >= t) {
                q = &p;
                break;
            }
        return {(*q)["x"].get<float>(), (*q)["y"].get<float>(), (*q)["z"].get<float>()};
    };
    const engine::Vec3 start = at(0), straight = at(8), end = at(1e9);
    EXPECT_GT(straight.x - start.x, 150);
    EXPECT_NEAR(straight.x - start.x, straight.z - start.z, 5);
    // Going on along the diagonal adds equally to x and z: 50 and 50 fails, while 60 and 30 passes
    // as 60 > 50.
    EXPECT_GT(end.x - straight.x, end.z - straight.z + 20);  // turned right
    EXPECT_LT(std::max(std::abs(end.x), std::abs(end.z)), 300);
    EXPECT_NEAR(end.y, 0, 1);
    EXPECT_LT(path.back()["speed"].get<float>(), 5);
    EXPECT_GT(drive["distance"].get<float>(), 500);
}

}  // namespace
