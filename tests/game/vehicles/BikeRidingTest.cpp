#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

constexpr float kToVelocity = 1 / BikeControl::kSpeedFactor;  // m/s per unit of speed

engine::WheelCollider& front(BikeControl& b) { return *b.wheels()[0].collider; }
engine::WheelCollider& back(BikeControl& b) { return *b.wheels()[1].collider; }

// A bike under the traffic driver's commands, started and settled on the ground.
BikeControl& aiBike(CarScene& cs, const CarScene::BikeTune& tune = {}) {
    BikeControl& bike = cs.addBike(VehicleStatus::AI, {0, 0, 0}, tune);
    cs.steps(25);
    return bike;
}

// Steps with the bike's velocity held at `speed` (the bike's measure) along its heading.
void holdSpeed(CarScene& cs, BikeControl& bike, float speed, int steps, const std::function<void()>& each = {}) {
    for (int i = 0; i < steps; ++i) {
        bodyOf(bike).setVelocity(bike.transform().forward() * (speed * kToVelocity));
        cs.steps(1);
        if (each) each();
    }
}

TEST(BikeRiding, ReverseMirrorsTheThrottleBelowSpeed100AndDrivesUpTo60) {
    CarScene cs;
    BikeControl& bike = aiBike(cs);
    aiOf(bike).AIAccel = -1;
    cs.steps(2);  // gear 1 -> 0 at rest
    ASSERT_EQ(bike.currentGear, 0);
    EXPECT_TRUE(bike.Backward);
    EXPECT_FLOAT_EQ(bike.accel, 1);  // mirrored
    EXPECT_TRUE(cs.stepUntil([&] { return forwardSpeed(bike) < -5; }, 10));
    EXPECT_LT(back(bike).motorTorque(), 0);
    EXPECT_FLOAT_EQ(front(bike).motorTorque(), 0);

    struct Case {
        float speed;
        float accel;    // after the step
        bool torque;    // engine torque on the back wheel
        float brake;    // back wheel's brake torque
    };
    const Case cases[] = {
        {50, 1, true, 0},
        {65, 1, false, BikeControl::kLimitBrake},  // at or above LimitBackwardSpeed
        {110, -1, false, 8000},                    // not mirrored from 100 on: the throttle brakes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        bike.wantedRPM = -5500;
        bodyOf(bike).setVelocity(-bike.transform().forward() * (c.speed * kToVelocity));
        cs.steps(1);
        EXPECT_FLOAT_EQ(bike.accel, c.accel);
        EXPECT_EQ(back(bike).motorTorque() != 0, c.torque);
        EXPECT_FLOAT_EQ(back(bike).brakeTorque(), c.brake);
    }
}

TEST(BikeRiding, NoEngineTorqueFromSpeed220ButABrakeOf2000) {
    struct Case {
        float speed;
        bool torque;
        float brake;
    };
    for (const Case& c : {Case{200, true, 0}, Case{225, false, BikeControl::kLimitBrake}}) {
        SCOPED_TRACE(c.speed);
        CarScene cs;
        BikeControl& bike = aiBike(cs, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
        bike.currentGear = 5;
        bike.NeutralGear = false;
        bike.wantedRPM = 5500;
        aiOf(bike).AIAccel = 1;
        holdSpeed(cs, bike, c.speed, 1);
        EXPECT_EQ(back(bike).motorTorque() > 0, c.torque);
        EXPECT_FLOAT_EQ(back(bike).brakeTorque(), c.brake);
        EXPECT_FLOAT_EQ(front(bike).motorTorque(), 0);
    }
}

TEST(BikeRiding, SteeringLockFallsWithSpeed) {
    struct Case {
        float speed;
        float angle;  // front wheel at full right steer
    };
    for (const Case& c : {Case{0, 30}, Case{30, 30}, Case{60, 15}, Case{90, 10}, Case{900, 1}, Case{1200, 1}}) {
        SCOPED_TRACE(c.speed);
        CarScene cs;
        BikeControl& bike = aiBike(cs);
        aiOf(bike).AISteer = 1;
        holdSpeed(cs, bike, c.speed, 1);
        EXPECT_NEAR(front(bike).steerAngle(), c.angle, 0.01f);
        EXPECT_FLOAT_EQ(back(bike).steerAngle(), 0);
    }
}

TEST(BikeRiding, BrakesByCommand) {
    constexpr float kReach = -1;  // the idle brake: what the wheel's tyre passes (see below)
    struct Case {
        const char* what;
        float accel;
        bool brake;
        float frontBrake, backBrake;
    };
    const Case cases[] = {
        // The front wheel keeps the 123 it had: the hand brake never brakes it.
        {"hand brake, throttle closed", 0, true, 123, 8000},
        {"hand brake with throttle", 0.5f, true, 123, 8000},
        {"throttle closed: idle brake", 0, false, kReach, kReach},
        {"throttle open", 0.5f, false, 0, 0},
        {"negative throttle in gear 1 brakes both", -0.5f, false, 8000, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarScene cs;
        BikeControl& bike = aiBike(cs, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
        bike.currentGear = 1;
        bike.NeutralGear = false;
        front(bike).setBrakeTorque(123);
        aiOf(bike).AIAccel = c.accel;
        aiOf(bike).AIBrake = c.brake;
        holdSpeed(cs, bike, 30, 1);
        for (engine::WheelCollider* w : {&front(bike), &back(bike)}) {
            const float expected = w == &front(bike) ? c.frontBrake : c.backBrake;
            if (expected != kReach) {
                EXPECT_FLOAT_EQ(w->brakeTorque(), expected);
                continue;
            }
            // About 0.7 x 1.15 x half the bike's weight x the radius (the load of the step before).
            EXPECT_NEAR(w->brakeTorque(), 0.7f * 1.15f * 110 * 9.81f * 0.3f, 50);
            EXPECT_NEAR(w->brakeTorque(), bike.tyreReach(*w), 50);
        }
        if (c.brake || c.accel < 0) {
            EXPECT_FLOAT_EQ(bike.wantedRPM, 0);
            EXPECT_FLOAT_EQ(back(bike).motorTorque(), 0);  // the engine never drives a braked wheel
        }
    }
}

// The engine's torque builds up to some ten times gear x power (about 10 kN*m in first
// gear), far past the few hundred N*m a motorbike's back tyre passes; closed, the throttle
// asks 3000 N*m of each wheel. On the ground both are held to kTyreShare of what the tyre
// passes at its load, the boost's drive raised by shiftPower / bikePower; in the air the
// wheel gets them whole.
TEST(BikeRiding, TheEngineAsksNoTyreForMoreThanItsShareOfWhatItPasses) {
    struct Case {
        const char* what;
        float height, accel;
        bool boost;
    };
    const Case cases[] = {
        {"drive on the ground", 0, 1, false},
        {"boosted drive on the ground", 0, 1, true},
        {"idle brake on the ground", 0, 0, false},
        {"drive in the air", 20, 1, false},
        {"idle brake in the air", 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarScene cs;
        BikeControl& bike = cs.addBike(VehicleStatus::AI, {0, c.height, 0}, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
        cs.steps(c.height > 0 ? 2 : 25);
        bike.currentGear = 2;
        bike.NeutralGear = false;
        aiOf(bike).AIAccel = c.accel;
        bike.shift = c.boost;
        if (c.height > 0) {
            cs.steps(3);
        } else {
            holdSpeed(cs, bike, 60, 10);
        }
        ASSERT_EQ(bike.shifting, c.boost);
        const engine::WheelCollider& w = back(bike);
        const std::optional<engine::WheelHit> hit = w.groundHit();
        ASSERT_EQ(hit.has_value(), c.height == 0);
        // The torques were set from the load of the step before: within a few per cent.
        const float reach = hit ? 0.7f * 1.15f * hit->force * 0.3f : 0;
        if (hit) {
            EXPECT_GT(hit->force, 900);  // half the bike's weight and more
            EXPECT_NEAR(bike.tyreReach(w), reach, reach * 1e-4f);
        } else {
            EXPECT_EQ(bike.tyreReach(w), std::numeric_limits<float>::infinity());
        }
        if (c.accel > 0) {
            const float share = c.boost ? 150.0f / 120.0f : 1.0f;
            if (hit)
                EXPECT_NEAR(w.motorTorque(), share * reach, reach * 0.05f);
            else
                EXPECT_GT(w.motorTorque(), 1000);  // building up, past the ~270 a tyre passes
        } else if (hit) {
            EXPECT_NEAR(w.brakeTorque(), reach, reach * 0.05f);
            EXPECT_NEAR(front(bike).brakeTorque(), bike.tyreReach(front(bike)), reach * 0.05f);
        } else {
            EXPECT_FLOAT_EQ(w.brakeTorque(), BikeControl::kIdleBrake);
            EXPECT_FLOAT_EQ(front(bike).brakeTorque(), BikeControl::kIdleBrake);
        }
    }
}

// Full throttle from standstill: the back wheel keeps rolling with the road (no slewing
// round), the bike runs straight and reaches the boost's speed of 50 within 50 m and
// 7 s; held with full steering, it turns without sliding out.
TEST(BikeRiding, FullThrottleRunsStraightToSpeed50AndTurnsWithoutSlidingOut) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::Player);
    cs.steps(25);
    cs.hub().VehicleAccelForward(1);
    const Vec3 start = bike.transform().position();
    float worstSlide = 0;
    int steps = 0;
    while (bike.speed <= 50 && steps < 500) {
        cs.steps(1);
        ++steps;
        worstSlide = std::max(worstSlide, std::abs(back(bike).groundHit()->sidewaysSlip));
    }
    EXPECT_LT(steps * 0.02f, 7);
    EXPECT_LT(glm::distance(bike.transform().position(), start), 70);
    EXPECT_GE(bike.currentGear, 2);
    EXPECT_NEAR(bike.transform().eulerAngles().y, 0, 0.5f);  // still heading north
    EXPECT_LT(worstSlide, 0.05f);
    // Full steering at full throttle: the bike's path follows its heading.
    cs.hub().VehicleSteer(1);
    float worstAngle = 0;
    for (int i = 0; i < 250; ++i) {
        cs.steps(1);
        const Vec3 v = bodyOf(bike).velocity();
        const float across = std::abs(glm::dot(v, bike.transform().right()));
        worstAngle = std::max(worstAngle, std::atan2(across, glm::dot(v, bike.transform().forward())) * engine::math::kRad2Deg);
    }
    EXPECT_GT(bike.transform().eulerAngles().y, 60);
    EXPECT_LT(worstAngle, 8);
}

TEST(BikeRiding, HandBrakeWithThrottleLoosensTheBackWheelTowardSlipBrake) {
    CarScene cs;
    BikeControl& bike = aiBike(cs);
    bike.currentGear = 2;  // (in gear 0 at speed 40 the throttle would be mirrored into a brake)
    aiOf(bike).AIAccel = 1;
    aiOf(bike).AIBrake = true;
    holdSpeed(cs, bike, 40, 400);
    EXPECT_NEAR(bike.slip, 3, 0.1f);
    EXPECT_NEAR(back(bike).sidewaysFriction().stiffness, 1 / bike.slip, 1e-5f);
    EXPECT_NEAR(back(bike).forwardFriction().stiffness, 1 / bike.slip, 1e-5f);
    EXPECT_FLOAT_EQ(front(bike).sidewaysFriction().stiffness, 1);
}

TEST(BikeRiding, GripDivisorOfZeroOrLessKeepsTheFrictionFinite) {
    struct Case {
        const char* what;
        float slipBrake;
        float slipBefore;
    };
    // A bike whose divisor was never eased, and hand-brake divisors of 0 and below.
    for (const Case& c : {Case{"slip 0 at the first step", 3, 0}, Case{"slipBrake 0", 0, 1}, Case{"slipBrake -2", -2, 1}}) {
        SCOPED_TRACE(c.what);
        CarScene cs;
        BikeControl& bike = aiBike(cs, [&](BikeControl& bc) { bc.bikeSetting.slipBrake = c.slipBrake; });
        bike.slip = c.slipBefore;
        bike.currentGear = 2;
        aiOf(bike).AIAccel = 1;
        aiOf(bike).AIBrake = true;
        holdSpeed(cs, bike, 30, 300);
        const float k = back(bike).sidewaysFriction().stiffness;
        EXPECT_TRUE(std::isfinite(k));
        EXPECT_GT(k, 0);
        EXPECT_GT(bike.slip, 0);
        if (c.slipBrake <= 0) {
            EXPECT_NEAR(bike.slip, 1, 1e-3f);  // full grip kept
        }
    }
}

TEST(BikeRiding, BoostNeedsGear2AndSpeed50DrainsIn5sAndRefillsIn10s) {
    CarScene cs;
    BikeControl& bike = aiBike(cs, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
    bike.NeutralGear = false;
    bike.currentGear = 1;
    bike.shift = true;  // the traffic driver's commands leave it as it is
    holdSpeed(cs, bike, 80, 50);
    EXPECT_FALSE(bike.shifting);  // gear 1: the boost only refills
    EXPECT_FLOAT_EQ(bike.powerShift, 100);
    bike.currentGear = 2;
    holdSpeed(cs, bike, 45, 5);
    EXPECT_FALSE(bike.shifting);  // not above 50

    int steps = 0;
    holdSpeed(cs, bike, 80, 1);
    ASSERT_TRUE(bike.shifting);
    EXPECT_FLOAT_EQ(bike.curTorque, 150);
    while (bike.powerShift > 0 && steps < 1000) holdSpeed(cs, bike, 80, 1), ++steps;
    EXPECT_NEAR(steps * 0.02f, 5, 0.05f);
    holdSpeed(cs, bike, 80, 2);
    EXPECT_FALSE(bike.shiftAllowed);
    EXPECT_FLOAT_EQ(bike.curTorque, 120);
    // Empty: no boost until the reserve is past 20, full again after 10 s.
    steps = 0;
    while (!bike.shifting && steps < 1000) holdSpeed(cs, bike, 80, 1), ++steps;
    EXPECT_NEAR(steps * 0.02f, 2, 0.06f);
    bike.shift = false;
    steps = 0;
    const float start = bike.powerShift;
    while (bike.powerShift < 100 && steps < 1000) holdSpeed(cs, bike, 80, 1), ++steps;
    EXPECT_NEAR(steps * 0.02f, (100 - start) / 10, 0.05f);
}

TEST(BikeRiding, NeutralAtFullThrottleRevsTo5200WithoutDriving) {
    CarScene cs;
    BikeControl& bike = aiBike(cs, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
    ASSERT_TRUE(bike.NeutralGear);
    aiOf(bike).AIAccel = 1;
    float highest = 0;
    for (int i = 0; i < 150; ++i) {
        cs.steps(1);
        highest = std::max(highest, bike.motorRPM);
        EXPECT_FLOAT_EQ(back(bike).motorTorque(), 0);
    }
    EXPECT_LE(highest, BikeControl::kMaxRPM);
    EXPECT_FLOAT_EQ(bike.motorRPM, 5200);
    EXPECT_LT(glm::length(bodyOf(bike).velocity()), 0.1f);
}

TEST(BikeRiding, TorqueFactorByRpmBand) {
    struct Case {
        const char* what;
        std::vector<float> table;
        float step;
        float rpm;
        float factor;
    };
    const std::vector<float> defaults = BikeControl().efficiencyTable;
    const float nan = std::nanf("");
    const Case cases[] = {
        {"band 0", defaults, 250, 100, 0.6f},
        {"band 7", defaults, 250, 1800, 1},
        {"last band from 5250", defaults, 250, 5300, 0.05f},
        {"no band width", defaults, 0, 1800, 1},
        {"negative band width", defaults, -250, 1800, 1},
        {"band width not a number", defaults, nan, 1800, 1},
        {"empty table", {}, 250, 1800, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BikeControl bike;
        bike.efficiencyTable = c.table;
        bike.efficiencyTableStep = c.step;
        bike.motorRPM = c.rpm;
        EXPECT_FLOAT_EQ(bike.efficiency(), c.factor);
    }
}

TEST(BikeRiding, NoSteeringLockOrRpmBandGivesFiniteValues) {
    CarScene cs;
    BikeControl& bike = aiBike(cs, [](BikeControl& bc) {
        bc.bikeSetting.maxSteerAngle = 0;
        bc.bikeSetting.shiftUpRPM = bc.bikeSetting.idleRPM;
    });
    aiOf(bike).AISteer = 1;
    aiOf(bike).AIAccel = 1;
    holdSpeed(cs, bike, 20, 10);
    EXPECT_FLOAT_EQ(front(bike).steerAngle(), 0);
    EXPECT_FLOAT_EQ(bike.bikeSounds.IdleEngine->pitch(), 0.6f);
    EXPECT_TRUE(std::isfinite(bike.steer2));
    EXPECT_TRUE(std::isfinite(bike.leanAngle));
}

TEST(BikeRiding, OccupancyDecidesTheCommands) {
    struct Case {
        VehicleStatus status;
        float accel, steer;
        bool brake, shift, aiActive;
    };
    // Before the step the bike holds 0.4 / 0.3 / brake / shift; the hub (touch) says
    // 0.8 / -1 / no brake / shift, the traffic driver -0.6 / 0.5 / brake.
    const Case cases[] = {
        {VehicleStatus::Player, 0.8f, 0.3f - 0.07f, false, true, false},
        {VehicleStatus::AI, -0.6f, 0.5f, true, true, true},
        {VehicleStatus::EmptyOn, 0, 0, false, false, false},
        {VehicleStatus::EmptyOff, 0.4f, 0.3f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        CarScene cs;
        BikeControl& bike = cs.addBike(c.status, {0, 0, 0}, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
        cs.scene().flushStarts();
        bike.currentGear = 1;
        bike.NeutralGear = false;
        bike.accel = 0.4f, bike.steer = 0.3f, bike.brake = true, bike.shift = true;
        cs.hub().VehicleAccelForward(0.8f);
        cs.hub().VehicleSteer(-1);
        cs.hub().VehicleShift(true);
        AIVehicle& ai = aiOf(bike);
        ai.AIAccel = -0.6f, ai.AISteer = 0.5f, ai.AIBrake = true;
        cs.steps(1);
        EXPECT_FLOAT_EQ(bike.accel, c.accel);
        EXPECT_FLOAT_EQ(bike.steer, c.steer);
        EXPECT_EQ(bike.brake, c.brake);
        EXPECT_EQ(bike.shift, c.shift);
        EXPECT_EQ(ai.AIActive, c.aiActive);
        EXPECT_FLOAT_EQ(ai.vehicleSpeed, bike.speed);
    }
}

}  // namespace
