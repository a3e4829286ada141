#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

TEST(Driving, EachOccupancyStateTakesItsOwnCommands) {
    struct Case {
        VehicleStatus status;
        float accel, steer;
        bool brake, shift, aiActive;
    };
    // Before the step the car holds accel 0.4, steer 0.3, brake and shift on; the hub
    // (touch mode) says 0.8 / -1 / off / on, the traffic driver -0.6 / 0.5 / on.
    const Case cases[] = {
        {VehicleStatus::Player, 0.8f, 0.3f - 0.07f, false, true, false},
        {VehicleStatus::AI, -0.6f, 0.5f, true, true, true},  // shift is kept
        {VehicleStatus::EmptyOn, 0, 0, false, false, false},
        {VehicleStatus::EmptyOff, 0.4f, 0.3f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        CarScene cs;
        VehicleControl& car = cs.addCar(c.status);
        car.carSetting.automaticGear = false;  // no gear change, so no reverse mirroring
        cs.world().world().scene().flushStarts();
        car.currentGear = 1;
        car.NeutralGear = false;
        car.accel = 0.4f, car.steerInput = 0.3f, car.brake = true, car.shift = true;
        cs.hub().VehicleAccelForward(0.8f);
        cs.hub().VehicleAccelBack(-1);
        cs.hub().VehicleSteer(-1);
        cs.hub().VehicleShift(true);
        AIVehicle& ai = aiOf(car);
        ai.AIAccel = -0.6f, ai.AISteer = 0.5f, ai.AIBrake = true;
        cs.steps(1);
        EXPECT_FLOAT_EQ(car.accel, c.accel);
        EXPECT_FLOAT_EQ(car.steerInput, c.steer);
        EXPECT_EQ(car.brake, c.brake);
        EXPECT_EQ(car.shift, c.shift);
        EXPECT_EQ(ai.AIActive, c.aiActive);
        EXPECT_FLOAT_EQ(ai.vehicleSpeed, car.speed);
    }
}

TEST(Driving, TouchThrottleIsForwardUnlessZeroThenBack) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::Player, {0, 0, 0}, [](VehicleControl& vc) {
        vc.carSetting.automaticGear = false;
    });
    cs.steps(1);
    car.currentGear = 1;  // a manual car in first: no gear change and no mirroring
    car.NeutralGear = false;
    cs.hub().VehicleAccelBack(-1);
    cs.steps(1);
    EXPECT_FLOAT_EQ(car.accel, -1);
    cs.hub().VehicleAccelForward(1);
    cs.steps(1);
    EXPECT_FLOAT_EQ(car.accel, 1);
    cs.hub().VehicleAccelForward(0);
    cs.hub().VehicleAccelBack(0);
    cs.steps(1);
    EXPECT_FLOAT_EQ(car.accel, 0);
}

TEST(Driving, KeyboardDrivesInSimpleMode) {
    CarScene cs;
    cs.hub().controlMode = ControlMode::simple;
    VehicleControl& car = cs.addCar(VehicleStatus::Player);
    cs.hub().VehicleAccelForward(-1);  // ignored in simple mode
    auto& in = cs.world().input();
    in.postKey(engine::Key::W, true);
    in.postKey(engine::Key::D, true);
    in.postKey(engine::Key::LeftShift, true);
    cs.steps(30);
    EXPECT_GT(car.accel, 0.9f);
    EXPECT_GT(car.steerInput, 0.5f);
    EXPECT_TRUE(car.shift);
    EXPECT_FALSE(car.brake);
    in.postKey(engine::Key::Space, true);
    cs.steps(1);
    EXPECT_TRUE(car.brake);
    EXPECT_GT(forwardSpeed(car), 10);
}

TEST(Driving, SpeedLimitCutsTheTorqueAndBrakesTheDrivenWheels) {
    struct Case {
        bool reverse;
        float limit;
    };
    for (const Case c : {Case{false, 60}, Case{true, 30}}) {
        SCOPED_TRACE(c.reverse ? "reverse" : "forward");
        CarScene cs;
        VehicleControl& car = cs.addCar(VehicleStatus::AI, {0, 0, 0}, [&](VehicleControl& vc) {
            vc.carSetting.LimitForwardSpeed = c.limit;
            vc.carSetting.LimitBackwardSpeed = c.limit;
        });
        aiOf(car).AIAccel = c.reverse ? -1.0f : 1.0f;
        float top = 0;
        bool limited = false;
        for (int i = 0; i < 400; ++i) {
            cs.steps(1);
            top = std::max(top, car.speed);
            const engine::WheelCollider& fr = *car.wheels()[0].collider;
            if (car.speed >= c.limit && car.accel != 0) {
                limited = true;
                EXPECT_EQ(fr.motorTorque(), 0);
                EXPECT_EQ(fr.brakeTorque(), 2000);
            }
        }
        EXPECT_TRUE(limited);
        // The torque stops at the limit; what the car gathered in the step before carries
        // it a little past, then it holds the limit.
        EXPECT_LT(top, c.limit + 10);
        EXPECT_NEAR(car.speed, c.limit, c.limit * 0.1f);
        EXPECT_EQ(forwardSpeed(car) < 0, c.reverse);
    }
}

TEST(Driving, ReversesFromRestThroughGearZero) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::Player);
    cs.hub().VehicleAccelBack(-1);
    cs.steps(2);
    EXPECT_EQ(car.currentGear, 0);  // first, then straight down to reverse at rest
    EXPECT_TRUE(car.Backward);
    EXPECT_FLOAT_EQ(car.accel, 1);  // the back command is mirrored
    cs.steps(150);
    EXPECT_LT(forwardSpeed(car), -10);
    EXPECT_LE(car.speed, car.carSetting.LimitBackwardSpeed * 1.1f);
    EXPECT_GT(car.carLights.reverseLights[0]->intensity(), 7.9f);
    // Forward in gear 0 brakes; below speed 5 it takes first again.
    cs.hub().VehicleAccelBack(0);
    cs.hub().VehicleAccelForward(1);
    ASSERT_TRUE(cs.stepUntil([&] { return car.currentGear == 1; }, 5));
    EXPECT_LT(car.speed, 5.5f);
}

TEST(Driving, BrakingFromSpeed100) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    aiOf(car).AIAccel = 1;
    ASSERT_TRUE(cs.stepUntil([&] { return car.speed >= 100; }, 10));
    aiOf(car).AIAccel = -1;
    const Vec3 from = car.transform().position();
    ASSERT_TRUE(cs.stepUntil([&] { return car.speed < 1; }, 10));
    const float distance = glm::length(car.transform().position() - from);
    // About 28 m/s to rest: the brakes lock all four wheels and the tyres' grip, a little
    // over 1 g, sets the distance.
    EXPECT_GT(distance, 40);
    EXPECT_LT(distance, 75);
}

TEST(Driving, HandBrakeBrakesAndHoldsTheBackWheelsOnly) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    aiOf(car).AIAccel = 1;
    ASSERT_TRUE(cs.stepUntil([&] { return car.speed >= 60; }, 10));
    aiOf(car).AIAccel = 0;
    aiOf(car).AIBrake = true;
    const auto& w = car.wheels();
    const float held = car.lockedWheelAngle;
    const float frontSpin = w[0].spinAngle;
    for (int i = 0; i < 10; ++i) {
        const float rpmBefore = std::abs(w[2].collider->rpm());
        cs.steps(1);
        EXPECT_FLOAT_EQ(w[2].collider->brakeTorque(), 8000);
        EXPECT_FLOAT_EQ(w[3].collider->brakeTorque(), 8000);
        // The front wheels keep the brake torque of the last rolling step (under throttle: none).
        EXPECT_FLOAT_EQ(w[0].collider->brakeTorque(), 0);
        EXPECT_FLOAT_EQ(w[1].collider->brakeTorque(), 0);
        for (const WheelData& d : w) {
            if (d.drive) {
                EXPECT_EQ(d.collider->motorTorque(), 0);
            }
        }
        // The back wheel models stay at the angle they had when the brake went on, give or
        // take this step's turn.
        const float turn = std::max(rpmBefore, std::abs(w[2].collider->rpm())) * 6 * 0.02f + 1e-3f;
        EXPECT_LE(std::abs(engine::math::deltaAngle(held, w[2].spinAngle)), turn);
    }
    EXPECT_GT(std::abs(engine::math::deltaAngle(frontSpin, w[0].spinAngle)), 1);
    EXPECT_LT(car.speed, 60);
    EXPECT_EQ(car.wantedRPM, 0);
}

TEST(Driving, BoostDrainsTheReserveAndRefusesBelowItsConditions) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    AIVehicle& ai = aiOf(car);
    ai.AIAccel = 1;
    car.shift = true;  // a traffic car keeps its boost command
    ASSERT_TRUE(cs.stepUntil([&] { return car.speed > 40; }, 10));
    EXPECT_FLOAT_EQ(car.powerShift, 100);  // refused below speed 50
    EXPECT_FLOAT_EQ(car.curTorque, 120);
    ASSERT_TRUE(cs.stepUntil([&] { return car.powerShift < 100; }, 10));
    EXPECT_GT(car.speed, 50);
    EXPECT_GE(car.currentGear, 2);
    EXPECT_FLOAT_EQ(car.curTorque, 150);
    EXPECT_TRUE(car.carSounds.nitro->isPlaying());
    const float before = car.powerShift;
    cs.steps(1);
    EXPECT_NEAR(before - car.powerShift, 40 * 0.02f, 1e-3f);  // four wheel visits per step
    // Steering refuses it.
    ai.AISteer = 0.3f;
    cs.steps(1);
    EXPECT_FLOAT_EQ(car.curTorque, 120);
    ai.AISteer = 0;
    // Empty: refused until the reserve passes 20 again.
    ASSERT_TRUE(cs.stepUntil([&] { return !car.shiftAllowed; }, 20));
    ASSERT_TRUE(cs.stepUntil(
        [&] {
            EXPECT_FLOAT_EQ(car.curTorque, car.shiftAllowed ? 150 : 120);
            EXPECT_LE(car.powerShift, 20.2f);
            return car.shiftAllowed;
        },
        20));
}

// The car hangs in the air with its velocity set before each step, so the controller
// sees exactly the speed of the case.
float steerAngleAt(float speed, float maxSteerAngle, float steer = 1) {
    CarScene cs;
    cs.ground().setActive(false);
    VehicleControl& car = cs.addCar(VehicleStatus::AI, {0, 50, 0}, [&](VehicleControl& vc) {
        vc.carSetting.maxSteerAngle = maxSteerAngle;
    });
    aiOf(car).AISteer = steer;
    cs.steps(1);
    bodyOf(car).setVelocity({0, 0, speed / VehicleControl::kSpeedFactor});
    cs.steps(1);
    return car.wheels()[0].collider->steerAngle();
}

TEST(Driving, SteeringLockFallsWithSpeed) {
    struct Case {
        float speed, maxSteerAngle, angle;
    };
    const Case cases[] = {
        {0, 25, 25},    {10, 25, 25},   {25, 25, 25},  {50, 25, 12.5f},
        {100, 25, 6.25f}, {625, 25, 1}, {1000, 25, 1},  // never below 1/25 of full lock
        {50, 40, 32},
        // A lock at or below 1 steers by it at any speed; none at all steers nothing.
        {0, 0.5f, 0.5f}, {100, 0.5f, 0.5f}, {0, 0, 0}, {100, 0, 0}, {50, -5, 0},
    };
    for (const Case& c : cases) {
        const float a = steerAngleAt(c.speed, c.maxSteerAngle);
        EXPECT_TRUE(std::isfinite(a));
        EXPECT_NEAR(a, c.angle, 0.01f) << "speed " << c.speed << " lock " << c.maxSteerAngle;
    }
    EXPECT_NEAR(steerAngleAt(50, 25, -0.5f), -6.25f, 0.01f);
}

TEST(Driving, AirborneWheelsArePushedDownAndHangAtTheirTravel) {
    CarScene cs;
    cs.ground().setActive(false);
    VehicleControl& car = cs.addCar(VehicleStatus::EmptyOn, {0, 50, 0});
    cs.steps(1);
    bodyOf(car).setVelocity({0, 0, 0});
    cs.steps(1);
    // Gravity plus 4 x 5000 N over 1200 kg, for one 0.02 s step.
    EXPECT_NEAR(bodyOf(car).velocity().y, -(9.81f + 20000.0f / 1200.0f) * 0.02f, 0.02f);
    for (const WheelData& w : car.wheels())
        EXPECT_FLOAT_EQ(w.wheelModel->localPosition().y, w.startPosition.y - car.carWheels.setting.Distance);
}

// The push holds a car down over a crest; it never drives a fall: past 10 m/s of fall the
// car falls under gravity alone, as any body does.
TEST(Driving, AFallingCarIsPushedOnlyUntilItFallsAtTenMetresASecond) {
    struct Case {
        float fallSpeed;     // m/s down at the start of the step
        float acceleration;  // m/s^2 down during it
    };
    const Case cases[] = {{0, 9.81f + 20000.0f / 1200.0f}, {9, 9.81f + 20000.0f / 1200.0f}, {11, 9.81f}, {200, 9.81f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallSpeed);
        CarScene cs;
        cs.ground().setActive(false);
        VehicleControl& car = cs.addCar(VehicleStatus::Player, {0, 500, 0});
        cs.hub().VehicleAccelForward(1);
        cs.steps(1);
        bodyOf(car).setVelocity({0, -c.fallSpeed, 0});
        cs.steps(1);
        EXPECT_NEAR(bodyOf(car).velocity().y, -c.fallSpeed - c.acceleration * 0.02f, 0.02f);
    }
}

}  // namespace

namespace {

TEST(Driving, HardTurnsAtSpeedLeanTheCarWithoutRollingIt) {
    // The grip is firm; the low centre of mass is what keeps the car on its wheels.
    for (const float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        CarScene cs;
        VehicleControl& car = cs.addCar(VehicleStatus::AI);
        aiOf(car).AIAccel = 1;
        ASSERT_TRUE(cs.stepUntil([&] { return car.speed >= 120; }, 15));
        aiOf(car).AISteer = steer;
        float lowest = 1;
        for (int i = 0; i < 150; ++i) {
            cs.steps(1);
            lowest = std::min(lowest, glm::dot(car.transform().up(), engine::Vec3(0, 1, 0)));
        }
        EXPECT_GT(lowest, std::cos(glm::radians(30.0f)));
        EXPECT_GT(car.speed, 30);  // still driving, not tumbling to a stop
    }
}

}  // namespace
