#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/city/CityScenes.h"
#include "engine/core/InputScript.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GameSetup.h"
#include "game/companion/GirlAI.h"
#include "game/player/BikeComponents.h"
#include "game/player/CarComponents.h"
#include "game/player/DriveVehicle.h"
#include "tests/fixtures/GameWorld.h"

namespace {

using engine::Vec3;

// Sets the world up as the game does and loads the city with `script` playing.
void startCity(testing_support::GameWorld& gw, std::optional<engine::InputScript> script) {
    engine::World& world = gw.world();
    content::CityScenesOptions options;
    options.afterBuild = game::GameSetup::install(world);
    std::string error;
    ASSERT_TRUE(content::registerScenes(world, options, error)) << error;
    if (script) world.setInputScript(std::move(*script));
    ASSERT_TRUE(world.loadScene("city"));
}

std::optional<engine::InputScript> rideAlong() {
    std::string error;
    auto script = engine::InputScript::load(CITYDRIVE_RIDE_ALONG_FILE, error);
    EXPECT_TRUE(script) << error;
    return script;
}

// The vehicle whose solid collider her standing capsule touches, or null.
const engine::Component* vehicleTouching(testing_support::GameWorld& gw, const engine::Transform& her) {
    const Vec3 feet = her.position();
    for (float h : {0.4f, 0.9f, 1.4f})
        for (engine::Collider* c :
             gw.physics().overlapSphere(feet + Vec3(0, h, 0), 0.25f, ~0u, engine::QueryTriggers::Ignore)) {
            if (auto* car = c->gameObject().getComponentInParent<game::CarComponents>()) return car;
            if (auto* bike = c->gameObject().getComponentInParent<game::BikeComponents>()) return bike;
        }
    return nullptr;
}

// The checked-in ride-along: she follows the walk, rides pillion on the bike and gets off
// behind the player, follows again, boards the car through its passenger door, rides 50 m
// and gets out with him. All along she stays above the street, never stands inside a
// vehicle, and never shoves the parked car she is about to board; the report lists her
// boardings and releases in order.
TEST(RideAlong, SheFollowsRidesPillionAndInTheCarAndGetsOutWithThePlayer) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    ASSERT_NO_FATAL_FAILURE(startCity(gw, rideAlong()));
    engine::GameObject* girl = world.scene().find("Companion");
    engine::GameObject* player = world.scene().find("PlayerController");
    ASSERT_NE(girl, nullptr);
    ASSERT_NE(player, nullptr);
    const auto* drive = player->getComponent<game::DriveVehicle>();
    const Vec3 start = girl->transform().position();
    // The car she will ride in: the one parked nearest the start.
    const engine::Transform* car = nullptr;
    for (const auto* record : world.scene().findObjectsOfType<game::CarComponents>())
        if (car == nullptr || glm::length(record->transform().position() - start) <
                                  glm::length(car->position() - start))
            car = &record->transform();
    ASSERT_NE(car, nullptr);
    Vec3 carAtRest = car->position();
    Vec3 atCarRelease(0);
    int touching = 0;
    double lowest = 1e9;
    for (int i = 0; i < 60 * 80 && !world.quitRequested(); ++i) {
        world.tick(1.0f / 60.0f);
        const double t = world.time().time();
        const engine::Transform& her = girl->transform();
        lowest = std::min(lowest, double(her.position().y));
        if (her.parent() == nullptr && vehicleTouching(gw, her) != nullptr) ++touching;
        if (t > 8.9 && t < 9.0) {
            EXPECT_GT(glm::length(her.position() - start), 4.0f) << "she followed the walk";
        }
        // While the player is not in it, the car she rides in stands still (once it has
        // dropped onto its wheels after the city is built).
        if (drive->inVehicle() || t < 3) {
            carAtRest = car->position();
        } else {
            EXPECT_LT(glm::length(car->position() - carAtRest), 0.01f) << "she pushed the car at " << t;
        }
        if (t > 62 && t < 62.02) atCarRelease = her.position();
    }
    ASSERT_TRUE(world.quitRequested());
    EXPECT_EQ(touching, 0) << "frames she stood inside a vehicle";
    EXPECT_GT(lowest, -0.1) << "she stayed on the street";

    const nlohmann::json report = world.report(1.0);
    const nlohmann::json& c = report["companion"];
    ASSERT_EQ(c["boardings"].size(), 2u) << c.dump();
    ASSERT_EQ(c["releases"].size(), 2u) << c.dump();
    EXPECT_EQ(c["boardings"][0]["vehicle"], "Motorbike");
    EXPECT_EQ(c["releases"][0]["vehicle"], "Motorbike");
    EXPECT_EQ(c["boardings"][1]["vehicle"], car->gameObject().name());
    EXPECT_EQ(c["releases"][1]["vehicle"], car->gameObject().name());
    double last = 0;
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(c["boardings"][k]["at"].get<double>(), last);
        last = c["releases"][k]["at"].get<double>();
        EXPECT_GT(last, c["boardings"][k]["at"].get<double>() + 3);
    }
    EXPECT_TRUE(c["aboard"].is_null());
    EXPECT_TRUE(c["following"].get<bool>());
    EXPECT_GT(glm::length(girl->transform().position() - atCarRelease), 2.0f) << "she follows after the car";

    const nlohmann::json& rides = report["vehicle"]["rides"];
    ASSERT_EQ(rides.size(), 2u) << rides.dump();
    EXPECT_GT(rides[1]["distance"].get<float>(), 45) << "the drive with her aboard";
    EXPECT_TRUE(report["vehicle"]["onFoot"].get<bool>());
}

// The same ride twice, each in a fresh world, ends in the same state to the last bit:
// here through the bike ride and into the car, seated.
TEST(RideAlong, TheSameRideTwiceEndsInTheSameState) {
    auto run = [] {
        testing_support::GameWorld gw;
        startCity(gw, rideAlong());
        for (int i = 0; i < 60 * 50 && !gw.world().quitRequested(); ++i) gw.world().tick(1.0f / 60.0f);
        return gw.scene().stateHash();
    };
    const uint64_t first = run();
    EXPECT_EQ(first, run());
}

// FIND on the on-foot panel brings her back beside the player once she is lost (more than
// 80 m away), and leaves her be while she is nearer.
TEST(RideAlong, TheFindButtonFetchesALostCompanion) {
    for (float away : {60.0f, 120.0f}) {
        SCOPED_TRACE(away);
        testing_support::GameWorld gw;
        std::string error;
        auto script = engine::InputScript::parse("1.0 ui click FindCompanion\n", error);
        ASSERT_TRUE(script) << error;
        ASSERT_NO_FATAL_FAILURE(startCity(gw, std::move(script)));
        engine::Transform& her = gw.world().scene().find("Companion")->transform();
        const engine::Transform& player = gw.world().scene().find("PlayerController")->transform();
        gw.step(10);
        her.setPosition(player.position() + Vec3(away, 0, 0));
        her.gameObject().getComponent<game::GirlAI>()->setEnabled(false);  // she waits where she is
        gw.world().tick(1.0f / 60.0f);
        const Vec3 before = her.position();
        gw.run(1.0);
        if (away > 80) {
            EXPECT_LT(glm::length(her.position() - (player.position() + player.forward() * 10.0f)), 1.5f);
        } else {
            EXPECT_LT(glm::length(her.position() - before), 0.1f);
        }
    }
}

}  // namespace
