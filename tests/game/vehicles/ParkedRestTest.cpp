#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

// Steps until the parked car has settled, slept and come to rest (about 10 s), and steps
// watched after what happens to it then.
constexpr int kParkedSteps = 750;
constexpr int kWatchedSteps = 250;

// The scene, the parked car's controller values and its wheels' settings after each step.
struct StepSignature {
    uint64_t scene;
    float motorRPM, wantedRPM, slip, impactSlip, speed;
    std::vector<float> wheels;
    bool operator==(const StepSignature&) const = default;
};

StepSignature signature(CarScene& cs, VehicleControl& car) {
    StepSignature s{cs.scene().stateHash(), car.motorRPM, car.wantedRPM, car.slip, car.impactSlip, car.speed, {}};
    for (const WheelData& w : car.wheels()) {
        const engine::WheelCollider& c = *w.collider;
        s.wheels.insert(s.wheels.end(), {c.forwardFriction().stiffness, c.sidewaysFriction().stiffness,
                                         c.sidewaysFriction().extremumValue, c.brakeTorque(), c.motorTorque(),
                                         c.steerAngle(), w.spinAngle, w.modelSteerAngle});
    }
    return s;
}

struct ParkedRun {
    bool restedBefore = false;  // the parked car was at rest just before the event
    bool swung = false;         // ... its wheel models moving all the same
    bool restingAfter = false;  // ... and right after it
    std::vector<StepSignature> steps;
};

uint64_t modelVersions(VehicleControl& car) {
    uint64_t v = 0;
    for (const WheelData& w : car.wheels()) v += w.wheelModel->poseVersion();
    return v;
}

// Where the parked car stands: one whose wheel models come to rest, and one whose models'
// heights swing by a rounding step between two poses for ever.
constexpr float kStillX = 0;
constexpr float kSwingingX = 0.37f;

// A parked car, and behind it a traffic car standing with its throttle released. After
// kParkedSteps `event` happens to them and both are watched. With `restHeldOff` the
// parked car's gear lever is kept blocked until the event, which only keeps it from
// coming to rest (a parked car in reverse with the throttle released never shifts), so
// the two runs differ in nothing else.
ParkedRun parkThen(bool restHeldOff, float parkedX,
                   const std::function<void(CarScene&, VehicleControl&, VehicleControl&)>& event) {
    CarScene cs;
    VehicleControl& parked = cs.addCar(VehicleStatus::EmptyOff, {parkedX, 0, 20});
    VehicleControl& traffic = cs.addCar(VehicleStatus::AI, {parkedX, 0, 0});
    if (restHeldOff) parked.nextShiftTime = 1e9f;
    cs.steps(kParkedSteps);
    ParkedRun run;
    const uint64_t versions = modelVersions(parked);
    cs.steps(2);
    run.swung = modelVersions(parked) != versions;
    run.restedBefore = parked.resting();
    parked.nextShiftTime = 0;
    event(cs, parked, traffic);
    cs.steps(1);
    run.restingAfter = parked.resting();
    run.steps.push_back(signature(cs, parked));
    for (int i = 1; i < kWatchedSteps; ++i) {
        cs.steps(1);
        run.steps.push_back(signature(cs, parked));
    }
    return run;
}

}  // namespace

// A parked car at rest skips its steps (those of one whose wheel models swing only put the
// models back); whatever wakes it, it goes on exactly as a car that worked out every step
// of its wait.
TEST(ParkedRest, AParkedCarAtRestGoesOnAsOneThatWorkedOutEveryStep) {
    struct Case {
        const char* name;
        std::function<void(CarScene&, VehicleControl&, VehicleControl&)> event;
        bool wakes;  // the event wakes the parked car's body
    };
    const Case cases[] = {
        {"hit by another car", [](CarScene&, VehicleControl&, VehicleControl& traffic) { aiOf(traffic).AIAccel = 1; },
         false},
        {"entered and driven away",
         [](CarScene&, VehicleControl& parked, VehicleControl&) {
             aiOf(parked).vehicleStatus = VehicleStatus::Player;
             GameControl::accelFwd = 1;
         },
         true},
        {"moved by game code",
         [](CarScene&, VehicleControl& parked, VehicleControl&) {
             parked.transform().setPosition(parked.transform().position() + Vec3(3, 0, 0));
         },
         true},
        {"a wheel model moved by someone else",
         [](CarScene&, VehicleControl& parked, VehicleControl&) {
             engine::Transform& model = *parked.wheels()[2].wheelModel;
             model.setLocalPosition(model.localPosition() + Vec3(0, 0.3f, 0));
         },
         false},
        {"its grip loosened from outside", [](CarScene&, VehicleControl& parked, VehicleControl&) { parked.impactSlip = 2; },
         false},
        {"a wheel model destroyed",
         [](CarScene& cs, VehicleControl& parked, VehicleControl&) {
             cs.scene().destroyImmediate(parked.wheels()[1].wheelModel->gameObject());
         },
         false},
        {"switched off and on again",
         [](CarScene&, VehicleControl& parked, VehicleControl&) {
             parked.setEnabled(false);
             parked.setEnabled(true);
         },
         false},
        {"nothing", [](CarScene&, VehicleControl&, VehicleControl&) {}, false},
    };
    for (const Case& c : cases) {
        for (const float x : {kStillX, kSwingingX}) {
            SCOPED_TRACE(std::string(c.name) + (x == kStillX ? ", its wheel models still" : ", its wheel models swinging"));
            const ParkedRun resting = parkThen(false, x, c.event);
            const ParkedRun working = parkThen(true, x, c.event);
            EXPECT_TRUE(resting.restedBefore);
            EXPECT_FALSE(working.restedBefore);
            EXPECT_EQ(resting.swung, x == kSwingingX);
            EXPECT_EQ(working.swung, x == kSwingingX);
            if (c.wakes) {
                EXPECT_FALSE(resting.restingAfter);
            }
            ASSERT_EQ(resting.steps.size(), working.steps.size());
            for (size_t i = 0; i < resting.steps.size(); ++i) {
                if (resting.steps[i] == working.steps[i]) continue;
                ADD_FAILURE() << "the runs part at step " << i << " after the event";
                break;
            }
        }
    }
}

// The hit itself: the parked car is pushed, its body wakes and its controller steps again.
TEST(ParkedRest, AParkedCarAtRestThatIsHitWakesAndIsPushed) {
    const ParkedRun run = parkThen(false, kStillX, [](CarScene&, VehicleControl&, VehicleControl& traffic) {
        aiOf(traffic).AIAccel = 1;
    });
    ASSERT_TRUE(run.restedBefore);
    EXPECT_EQ(run.steps.front().speed, 0);
    EXPECT_GT(run.steps.back().speed, 1);
}

// At rest the revs ease on as every step eases them, down to the tiny value below the
// normal floats that the engine's revs end on; revs set from outside then are eased on.
TEST(ParkedRest, AParkedCarAtRestEasesItsRevsOnWhoeverSetsThem) {
    CarScene cs;
    VehicleControl& parked = cs.addCar(VehicleStatus::EmptyOff, {kStillX, 0, 20});
    cs.steps(kParkedSteps);
    ASSERT_TRUE(parked.resting());
    const float tiny = 7 * std::numeric_limits<float>::denorm_min();
    parked.motorRPM = tiny;  // where the engine's easing (x 0.95) stays
    parked.wantedRPM = 0;
    cs.steps(3);
    EXPECT_EQ(parked.motorRPM, tiny);
    EXPECT_EQ(parked.wantedRPM, 0);
    for (const float revs : {500.0f, 100.0f}) {
        parked.motorRPM = revs;
        parked.wantedRPM = revs / 10;
        cs.steps(2);
        EXPECT_EQ(parked.motorRPM, revs * 0.95f * 0.95f) << revs;
        EXPECT_EQ(parked.wantedRPM, revs / 10 * 0.9f * 0.9f) << revs;
        EXPECT_TRUE(parked.resting());
    }
}

// A car at rest mutes its engine and boost sounds every frame as a parked car does, also
// sounds given to it anew while it rests.
TEST(ParkedRest, AParkedCarAtRestMutesTheSoundsItIsGiven) {
    CarScene cs;
    VehicleControl& parked = cs.addCar(VehicleStatus::EmptyOff, {kStillX, 0, 20});
    cs.steps(kParkedSteps);
    ASSERT_TRUE(parked.resting());
    for (const bool engineSound : {true, false}) {
        auto& fresh = parked.gameObject().addComponent<engine::AudioSource>();
        (engineSound ? parked.carSounds.IdleEngine : parked.carSounds.nitro) = &fresh;
        cs.steps(1);
        EXPECT_TRUE(fresh.mute()) << (engineSound ? "engine" : "boost");
        cs.steps(50);
        EXPECT_TRUE(parked.resting());
        fresh.setMute(false);
        cs.steps(1);
        EXPECT_TRUE(fresh.mute()) << (engineSound ? "engine" : "boost");
    }
}

// Switched off, a car leaves its rest and comes to rest again once switched on; destroyed
// while resting, it leaves no watch behind on its objects (the sanitizer build tells).
TEST(ParkedRest, AParkedCarAtRestCanBeSwitchedOffAndDestroyed) {
    CarScene cs;
    VehicleControl& parked = cs.addCar(VehicleStatus::EmptyOff, {kSwingingX, 0, 20});
    VehicleControl& other = cs.addCar(VehicleStatus::EmptyOff, {kStillX, 0, 0});
    cs.steps(kParkedSteps);
    ASSERT_TRUE(parked.resting());
    ASSERT_TRUE(other.resting());
    parked.setEnabled(false);
    EXPECT_FALSE(parked.resting());
    parked.setEnabled(true);
    cs.steps(50);
    EXPECT_TRUE(parked.resting());
    engine::GameObject& car = parked.gameObject();
    cs.scene().destroyImmediate(car);
    other.transform().setPosition(other.transform().position() + Vec3(0, 0.1f, 0));
    cs.steps(5);
    EXPECT_FALSE(other.resting());
}
