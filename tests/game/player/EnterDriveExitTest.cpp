#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "content/city/CityScenes.h"
#include "engine/core/InputScript.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/WheelCollider.h"
#include "game/GameSetup.h"
#include "game/player/BikeComponents.h"
#include "game/player/CarComponents.h"
#include "game/player/DriveVehicle.h"
#include "game/player/GameControl.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/VehicleControl.h"
#include "game/vehicles/WheelSkidmarks.h"
#include "tests/fixtures/GameWorld.h"

namespace {

// Sets the world up as the game does and loads the city, with `scriptFile` playing when given.
void startCity(testing_support::GameWorld& gw, const char* scriptFile) {
    engine::World& world = gw.world();
    content::CityScenesOptions options;
    options.afterBuild = game::GameSetup::install(world);
    std::string error;
    ASSERT_TRUE(content::registerScenes(world, options, error)) << error;
    if (scriptFile != nullptr) {
        auto script = engine::InputScript::load(scriptFile, error);
        ASSERT_TRUE(script) << error;
        world.setInputScript(std::move(*script));
    }
    ASSERT_TRUE(world.loadScene("city"));
}

// Each car and motorbike of the city carries exactly one entry record, on its root: a
// car a CarComponents, a bike a BikeComponents.
TEST(EnterDriveExit, EveryVehicleInTheCityCarriesOneEntryRecord) {
    testing_support::GameWorld gw;
    ASSERT_NO_FATAL_FAILURE(startCity(gw, nullptr));
    const engine::Scene& scene = gw.scene();
    const auto cars = scene.findObjectsOfType<game::VehicleControl>(true);
    const auto bikes = scene.findObjectsOfType<game::BikeControl>(true);
    ASSERT_GT(cars.size(), 10u);
    ASSERT_GE(bikes.size(), 1u);
    for (const game::VehicleControl* car : cars) {
        SCOPED_TRACE(car->gameObject().name());
        EXPECT_EQ(car->gameObject().getComponents<game::CarComponents>().size(), 1u);
        EXPECT_TRUE(car->gameObject().getComponents<game::BikeComponents>().empty());
    }
    for (const game::BikeControl* bike : bikes) {
        SCOPED_TRACE(bike->gameObject().name());
        EXPECT_EQ(bike->gameObject().getComponents<game::BikeComponents>().size(), 1u);
        EXPECT_TRUE(bike->gameObject().getComponents<game::CarComponents>().empty());
    }
    EXPECT_EQ(scene.findObjectsOfType<game::CarComponents>(true).size(), cars.size());
    EXPECT_EQ(scene.findObjectsOfType<game::BikeComponents>(true).size(), bikes.size());
}

// The checked-in run of a new player: walk to the nearest parked car, get in, drive a lap
// and get out, on the city scene set up as the game sets it up.
TEST(EnterDriveExit, ScriptedRunWalksDrivesALapAndGetsOut) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    ASSERT_NO_FATAL_FAILURE(startCity(gw, CITYDRIVE_ENTRY_FILE));

    // The keyboard mode's get-in hint shows by the driver's door until the player gets in.
    ASSERT_TRUE(game::GameControl::manager);
    engine::GameObject* prompt = game::GameControl::manager->getInVehicle.get();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->name(), "GetInPrompt");
    bool promptShownByTheDoor = false, promptShownWhileDriving = false;
    nlohmann::json whileDriving;
    for (int i = 0; i < 60 * 40 && !world.quitRequested(); ++i) {
        world.tick(1.0f / 60.0f);
        const double t = world.time().time();
        if (t > 6.4 && t < 6.8) promptShownByTheDoor = promptShownByTheDoor || prompt->activeSelf();
        if (t > 11 && t < 24) promptShownWhileDriving = promptShownWhileDriving || prompt->activeSelf();
        if (whileDriving.is_null() && t > 18) whileDriving = world.report(1.0)["vehicle"];
    }
    ASSERT_TRUE(world.quitRequested());
    EXPECT_TRUE(promptShownByTheDoor);
    EXPECT_FALSE(promptShownWhileDriving);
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

// The checked-in ride: walk to the parked motorbike, get on, ride a lap of the square
// with a wheelie on the boost along its north side and a hand-brake turn to a stop at its
// west side (leaving skid marks), ride on round and get off.
TEST(RideBike, ScriptedRideGetsOnRidesAWheelieSlidesAndGetsOff) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    ASSERT_NO_FATAL_FAILURE(startCity(gw, CITYDRIVE_RIDE_FILE));
    nlohmann::json whileRiding;
    const game::BikeControl* bike = nullptr;
    float highestWheelie = 0, worstTilt = 0, wheelieSpeed = 0;
    int backWheelMarks = 0;  // steps in which the bike's back wheel drew its trail on
    for (int i = 0; i < 60 * 65 && !world.quitRequested(); ++i) {
        world.tick(1.0f / 60.0f);
        if (whileRiding.is_null() && world.time().time() > 12) whileRiding = world.report(1.0)["vehicle"];
        if (bike == nullptr) bike = world.scene().findObjectOfType<game::BikeControl>();
        if (bike == nullptr) continue;
        if (bike->wheelieAngle > highestWheelie) highestWheelie = bike->wheelieAngle, wheelieSpeed = bike->speed;
        if (!bike->wheels().empty()) {
            const auto* feeder = bike->wheels()[1].collider->gameObject().getComponent<game::WheelSkidmarks>();
            if (feeder != nullptr && feeder->lastMark() != -1) ++backWheelMarks;
        }
        const engine::Vec3 e = bike->transform().eulerAngles();
        worstTilt = std::max({worstTilt, std::abs(engine::math::deltaAngle(0, e.x)), std::abs(engine::math::deltaAngle(0, e.z))});
    }
    ASSERT_TRUE(world.quitRequested());
    EXPECT_EQ(whileRiding["current"], "Motorbike") << whileRiding.dump();
    const nlohmann::json report = world.report(1.0);
    const nlohmann::json& vehicle = report["vehicle"];
    EXPECT_TRUE(vehicle["onFoot"].get<bool>());
    ASSERT_EQ(vehicle["rides"].size(), 1u) << vehicle.dump();
    EXPECT_EQ(vehicle["rides"][0]["vehicle"], "Motorbike");
    EXPECT_GT(vehicle["rides"][0]["distance"].get<float>(), 350);  // round the square
    EXPECT_GT(vehicle["rides"][0]["topSpeed"].get<float>(), 50);
    // The wheelie: the front up on the boost, the physical bike on both wheels throughout.
    EXPECT_GT(highestWheelie, 20);
    EXPECT_GT(wheelieSpeed, 50);
    EXPECT_LT(worstTilt, 5);
    // The slide left its marks (the back wheel's trail through a second of the turn at
    // least), and the bike stands upright where it stopped, in the square near the start.
    EXPECT_GT(backWheelMarks, 60);
    ASSERT_NE(bike, nullptr);
    EXPECT_NEAR(engine::math::deltaAngle(0, bike->transform().eulerAngles().z), 0, 1);
    EXPECT_LT(bike->speed, 1);
    EXPECT_EQ(bike->wheelieAngle, 0);
    const engine::Vec3 p = bike->transform().position();
    EXPECT_LT(glm::distance(p, engine::Vec3(-60, 0, -60)), 15) << p.x << ", " << p.z;
}

// The first minute of the thirty-minute soak: the player gets in and drives laps of the
// square, staying on it, with nothing falling out of the world.
TEST(ScriptedSoak, TheFirstMinuteDrivesLapsOfTheSquare) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    ASSERT_NO_FATAL_FAILURE(startCity(gw, CITYDRIVE_SOAK_FILE));
    engine::GameObject* player = world.scene().find("PlayerController");
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 60 * 60; ++i) {
        world.tick(1.0f / 60.0f);
        if (world.time().time() < 15) continue;
        // The square: the cell between the third and fourth column and row lines.
        const engine::Vec3 p = player->transform().position();
        ASSERT_TRUE(p.x > -125 && p.x < 0 && p.z > -125 && p.z < 0) << p.x << ", " << p.z << " at " << world.time().time();
    }
    const nlohmann::json report = world.report(1.0);
    EXPECT_TRUE(report["vehicle"]["current"].is_string()) << report["vehicle"].dump();
    EXPECT_GT(report["distanceDriven"].get<float>(), 500);
    EXPECT_EQ(report["safetyNet"]["rescues"], 0);
    EXPECT_EQ(report["safetyNet"]["removals"], 0);
    EXPECT_EQ(report["safetyNet"]["nonFiniteBodies"], 0);
}

// The checked-in walk: run, walk, turn with the camera, jump and crouch-walk, ending on
// the ground some way from the start.
TEST(ScriptedWalk, RunsTurnsJumpsAndEndsOnTheGround) {
    testing_support::GameWorld gw;
    engine::World& world = gw.world();
    ASSERT_NO_FATAL_FAILURE(startCity(gw, CITYDRIVE_WALK_FILE));
    engine::GameObject* player = world.scene().find("PlayerController");
    ASSERT_NE(player, nullptr);
    const engine::Vec3 start = player->transform().position();
    bool leftTheGround = false;
    for (int i = 0; i < 60 * 12 && !world.quitRequested(); ++i) {
        world.tick(1.0f / 60.0f);
        leftTheGround = leftTheGround || !player->getComponent<game::ThirdPersonCharacter>()->m_OnGround;
    }
    ASSERT_TRUE(world.quitRequested());
    const nlohmann::json p = world.report(1.0)["player"];
    EXPECT_TRUE(p["onGround"].get<bool>());
    EXPECT_FALSE(p["crouched"].get<bool>());
    EXPECT_TRUE(leftTheGround) << "the jump";
    const engine::Vec3 end = player->transform().position();
    EXPECT_GT(glm::length(end - start), 5.0f);
    EXPECT_NEAR(end.y, start.y, 0.2f);
}

}  // namespace

namespace {

// The same seed and input give the same city, to the last bit of every object's pose:
// physics, animation, navigation and the game's own steps are all repeatable, on foot and
// through getting into a car (the figure's ragdoll joints are made then), driving it and
// getting out. Each run is played in a fresh world, so the heap's addresses differ.
TEST(ScriptedRuns, TheSameRunTwiceEndsInTheSameState) {
    struct Case {
        const char* file;
        int frames;
    };
    for (const Case& c : {Case{CITYDRIVE_WALK_FILE, 60 * 6}, Case{CITYDRIVE_ENTRY_FILE, 60 * 40}}) {
        SCOPED_TRACE(c.file);
        auto run = [&c] {
            testing_support::GameWorld gw;
            startCity(gw, c.file);
            for (int i = 0; i < c.frames && !gw.world().quitRequested(); ++i) gw.world().tick(1.0f / 60.0f);
            return gw.scene().stateHash();
        };
        const uint64_t first = run();
        EXPECT_EQ(first, run());
    }
}

}  // namespace
