/*
 * Checks the input hub's class-wide command state and its get-in/get-out lock, then which vehicle
 * statuses leave the AI driver active. The commands are statics and outlive the world of a single
 * test, so the fixture resets them both before making its hub and after each test. Tests call the
 * handlers directly, advance the world, then read the statics and the timer.
 */
#include <gtest/gtest.h>

#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "tests/fixtures/TestWorld.h"

using namespace game;
using testing_support::TestWorld;

namespace {

class GameControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameControl::resetCommands();
        hub = &tw.create("GameControl").addComponent<GameControl>();
    }
    void TearDown() override { GameControl::resetCommands(); }
    TestWorld tw;
    GameControl* hub = nullptr;
};

TEST_F(GameControlTest, IsTheManagerFromCreationUntilDestroyed) {
    EXPECT_EQ(GameControl::manager.get(), hub);
    GameControl& second = tw.create("another").addComponent<GameControl>();
    EXPECT_EQ(GameControl::manager.get(), &second);  // a later hub replaces an earlier one
    tw.scene().destroy(second.gameObject());
    tw.step();
    // The first hub still exists here, yet the handle is empty: destroying a replacement doesn't
    // hand the role back.
    EXPECT_FALSE(GameControl::manager);
    EXPECT_THROW(GameControl::manager->controlMode, engine::MissingReference);
}

TEST_F(GameControlTest, GetInAndOutAreLockedForThreeSeconds) {
    hub->GetInVehicle();
    EXPECT_TRUE(GameControl::driving);
    EXPECT_EQ(hub->lockTimer, 3.0f);
    hub->GetInVehicle();
    hub->GetOutVehicle();  // both ignored while locked
    EXPECT_TRUE(GameControl::driving);
    // At 2.9 s the 3 s lock has about 0.1 s left, so the next call is refused. That refusal must
    // not restart the timer, or it would read about 2.8 after the further 0.2 s instead of 0.
    tw.run(2.9);
    hub->GetOutVehicle();
    EXPECT_TRUE(GameControl::driving);
    tw.run(0.2);
    EXPECT_EQ(hub->lockTimer, 0.0f);  // lands on exactly zero
    hub->GetOutVehicle();
    EXPECT_FALSE(GameControl::driving);
    EXPECT_EQ(hub->lockTimer, 3.0f);
}

TEST_F(GameControlTest, HandlersSetTheClassWideCommandsLastCallWins) {
    hub->VehicleAccelForward(1);
    hub->VehicleAccelBack(-1);
    hub->VehicleSteer(-0.5f);
    hub->VehicleHandBrake(true);
    hub->VehicleShift(true);
    hub->Jumping();
    hub->CameraSwitch();
    tw.step(10);  // nothing resets them
    EXPECT_EQ(GameControl::accelFwd, 1.0f);
    EXPECT_EQ(GameControl::accelBack, -1.0f);
    EXPECT_EQ(GameControl::steerAmount, -0.5f);
    EXPECT_TRUE(GameControl::brake);
    EXPECT_TRUE(GameControl::shift);
    EXPECT_TRUE(GameControl::jump);
    hub->VehicleAccelForward(0);
    EXPECT_EQ(GameControl::accelFwd, 0.0f);
}

TEST(AIVehicleTest, DriverRunsOnlyForTrafficVehicles) {
    struct Case { VehicleStatus status; bool active; };
    for (const Case c : {Case{VehicleStatus::EmptyOff, false}, Case{VehicleStatus::EmptyOn, false},
                         Case{VehicleStatus::AI, true}, Case{VehicleStatus::Player, false}}) {
        TestWorld tw;
        AIVehicle& v = tw.create("car").addComponent<AIVehicle>();
        // The status is set before the first step, so that step already sees it.
        v.vehicleStatus = c.status;
        tw.step();
        EXPECT_EQ(v.AIActive, c.active) << int(c.status);
    }
}

}  // namespace
