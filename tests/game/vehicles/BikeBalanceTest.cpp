#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr float kToVelocity = 1 / BikeControl::kSpeedFactor;

// Roll of the bike's root in -180..180.
float roll(const BikeControl& bike) { return math::deltaAngle(0, bike.transform().eulerAngles().z); }

void holdSpeed(CarScene& cs, BikeControl& bike, float speed, int steps) {
    for (int i = 0; i < steps; ++i) {
        bodyOf(bike).setVelocity(bike.transform().forward() * (speed * kToVelocity));
        cs.steps(1);
    }
}

TEST(BikeBalance, LeansIntoTheSteeringUpTo45DegreesFromSpeed100) {
    struct Case {
        float speed, steer, lean;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{50, 1, -22.5f}, Case{100, 1, -45}, Case{150, 1, -45}, Case{100, -1, 45}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " steer " << c.steer);
        CarScene cs;
        BikeControl& bike = cs.addBike(VehicleStatus::AI);
        aiOf(bike).AISteer = c.steer;
        holdSpeed(cs, bike, c.speed, 150);
        EXPECT_NEAR(bike.steer2, -30 * c.steer, 0.01f);
        EXPECT_NEAR(bike.leanAngle, c.lean, 0.05f);
        // The body model leans toward the inside of the turn; the physical bike stays upright.
        const Vec3 bodyUp = bike.bikeSetting.MainBody->up();
        EXPECT_NEAR(glm::dot(bodyUp, bike.transform().right()), std::sin(-c.lean * math::kDeg2Rad), 0.02f);
        EXPECT_NEAR(roll(bike), 0, 0.5f);
    }
}

// Thirty seconds of circles as a rider rides them, from standing: the physical bike stays
// upright on its wheels, the body model leans into the turn (by speed / 100 of 45 degrees
// at full steering), the cornering stays within the tyres' grip (no more than about 1.2 g)
// and the bike keeps to its circle on the ground.
TEST(BikeBalance, RidesThirtySecondsOfCirclesUprightWithinTheTyresGrip) {
    struct Case {
        const char* what;
        float throttle, steer;  // the throttle sets the wheel speed it asks for: 0.1 ~ speed 46
        float minTurns;
    };
    const Case cases[] = {
        {"full steering at a crawl", 0.03f, 1, 3},
        {"full steering at speed 40", 0.09f, -1, 1.8f},
        {"half steering at speed 55", 0.12f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarScene cs;
        BikeControl& bike = cs.addBike(VehicleStatus::Player);
        cs.steps(100);  // standing
        EXPECT_NEAR(roll(bike), 0, 0.5f);
        EXPECT_LT(glm::length(bodyOf(bike).velocity()), 0.05f);
        cs.hub().VehicleAccelForward(c.throttle);
        cs.hub().VehicleSteer(c.steer);
        float worstRoll = 0, worstPitch = 0, lowest = 10, highest = -10, turned = 0, worstG = 0, farthest = 0;
        float lastYaw = bike.transform().eulerAngles().y;
        Vec3 lastVelocity = bodyOf(bike).velocity();
        for (int i = 0; i < 1500; ++i) {
            cs.steps(1);
            const engine::Transform& t = bike.transform();
            worstRoll = std::max(worstRoll, std::abs(roll(bike)));
            worstPitch = std::max(worstPitch, std::abs(math::deltaAngle(0, t.eulerAngles().x)));
            lowest = std::min(lowest, t.position().y);
            highest = std::max(highest, t.position().y);
            farthest = std::max(farthest, glm::length(t.position()));
            const float yaw = t.eulerAngles().y;
            turned += math::deltaAngle(lastYaw, yaw);
            lastYaw = yaw;
            const Vec3 v = bodyOf(bike).velocity();
            if (i > 50) worstG = std::max(worstG, std::abs(glm::dot(v - lastVelocity, t.right())) / 0.02f / 9.81f);
            lastVelocity = v;
        }
        EXPECT_LT(worstRoll, 1);
        EXPECT_LT(worstPitch, 5);
        EXPECT_GT(lowest, -0.15f);
        EXPECT_LT(highest, 0.3f);
        EXPECT_GT(std::abs(turned), c.minTurns * 360);
        EXPECT_GT(turned * c.steer, 0);  // round the way it steers
        EXPECT_LT(worstG, 1.2f);
        EXPECT_LT(farthest, 150);  // circling, not drifting off
        EXPECT_GT(bike.speed, 4);
        // Into the turn: the lean follows the steering, growing with the speed.
        EXPECT_NEAR(bike.leanAngle, 1.5f * bike.steer2 * std::min(bike.speed / 100, 1.0f), 1);
        EXPECT_LT(bike.leanAngle * c.steer, 0);
    }
}

TEST(BikeBalance, RollIsHeldAtZeroOrAt180UpsideDown) {
    struct Case {
        float roll, held;
    };
    for (const Case& c : {Case{30, 0}, Case{-60, 0}, Case{90, 0}, Case{100, 180}, Case{269, 180}, Case{270, 0}}) {
        SCOPED_TRACE(c.roll);
        CarScene cs;
        BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn, {0, 30, 0});
        // Before its first frame: the frame step's turn of the body takes effect in the
        // next physics step, over any rotation written to the transform meanwhile.
        bike.transform().setRotation(math::euler(0, 0, c.roll));
        cs.steps(3);
        EXPECT_NEAR(std::abs(math::deltaAngle(c.held, bike.transform().eulerAngles().z)), 0, 0.5f);
        EXPECT_FLOAT_EQ(bike.rollBase, c.held);
    }
}

TEST(BikeBalance, WheelieRises15DegreesASecondAtSpeed100UpTo40AndFallsBack) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::AI, {0, 0, 0}, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
    cs.steps(5);
    bike.NeutralGear = false;
    bike.currentGear = 2;
    bike.shift = true;
    holdSpeed(cs, bike, 100, 2);  // the boost is allowed from the first step on
    ASSERT_TRUE(bike.shifting);
    const float start = bike.wheelieAngle;
    holdSpeed(cs, bike, 100, 50);
    EXPECT_NEAR(bike.wheelieAngle - start, 15, 0.5f);
    holdSpeed(cs, bike, 100, 150);
    EXPECT_GE(bike.wheelieAngle, 40);
    EXPECT_LE(bike.wheelieAngle, 40 + 15 * 0.02f + 1e-3f);
    // The body model shows it: its front is up.
    EXPECT_GT(bike.bikeSetting.MainBody->forward().y, 0.5f);
    // The front wheel counts as off the ground: its axle hangs at the bottom of its travel.
    const bike::WheelData& f = bike.wheels()[0];
    EXPECT_NEAR(f.axle->localPosition().y, f.startPosition.y - 0.2f, 1e-4f);
    // And it is seen off the ground, lifted with the body about the back wheel, which
    // stays on the road; the physical bike rides on level.
    EXPECT_GT(f.wheelModel->position().y - bike.transform().position().y, 0.8f);
    const Vec3 backWheel = bike.wheels()[1].wheelModel->position() - bike.transform().position();
    EXPECT_NEAR(backWheel.y, 0.3f, 0.1f);
    EXPECT_LT(std::abs(math::deltaAngle(0, bike.transform().eulerAngles().x)), 3);
    bike.shift = false;
    holdSpeed(cs, bike, 100, 27);  // 30 x 2 x 1.3 = 78 degrees a second down
    EXPECT_FLOAT_EQ(bike.wheelieAngle, 0);
}

TEST(BikeBalance, BothWheelsInTheAirPullTheBikeDownTwiceTenThousandNewtons) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn, {0, 20, 0});
    cs.steps(2);
    engine::RigidBody& rb = bodyOf(bike);
    const float before = rb.velocity().y;
    cs.steps(1);
    const float expected = -(9.81f + 2 * BikeControl::kAirbornePush / rb.mass()) * 0.02f;
    EXPECT_NEAR(rb.velocity().y - before, expected, std::abs(expected) * 0.03f);
    EXPECT_FLOAT_EQ(rb.angularDrag(), 1);
    EXPECT_EQ(rb.centerOfMass(), Vec3(0, 0.2f, 0));
    EXPECT_FALSE(bike.grounded);
    // On the ground again: the drag of a grounded bike, and its own centre of mass.
    CarScene ground;
    BikeControl& standing = ground.addBike(VehicleStatus::EmptyOn);
    ground.steps(30);
    EXPECT_FLOAT_EQ(bodyOf(standing).angularDrag(), 10);
    EXPECT_EQ(bodyOf(standing).centerOfMass(), standing.bikeSetting.shiftCentre);
    EXPECT_TRUE(standing.grounded);
}

TEST(BikeBalance, ACrashedBikeRestsOnItsWheelModelsAndTurnsFreely) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::Player);
    cs.steps(5);
    bike.wheelieAngle = 10;
    bike.crash = true;
    cs.hub().VehicleAccelForward(1);
    cs.steps(2);
    for (const bike::WheelData& w : bike.wheels()) {
        EXPECT_FALSE(w.collider->enabled());
        EXPECT_TRUE(w.wheelModel->gameObject().getComponent<engine::SphereCollider>()->enabled());
    }
    EXPECT_EQ(bodyOf(bike).constraints(), engine::RigidbodyConstraints::None);
    EXPECT_FLOAT_EQ(bike.wheelieAngle, 0);
    EXPECT_EQ(bike.bikeSetting.MainBody->localRotation(), math::identity());
    bike.crash = false;
    cs.steps(2);
    EXPECT_TRUE(bike.wheels()[0].collider->enabled());
    EXPECT_EQ(bodyOf(bike).constraints(), engine::RigidbodyConstraints::FreezeRotationZ);
    EXPECT_FALSE(bike.wheels()[0].wheelModel->gameObject().getComponent<engine::SphereCollider>()->enabled());
}

TEST(BikeBalance, FrameStepLinksTheTrafficDriverAndMutesAParkedBike) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOff);
    cs.steps(1);
    EXPECT_TRUE(bike.bikeSounds.IdleEngine->mute());
    EXPECT_TRUE(bike.bikeSounds.nitro->mute());
    EXPECT_FALSE(aiOf(bike).AIActive);
    aiOf(bike).vehicleStatus = VehicleStatus::AI;
    cs.steps(1);
    EXPECT_FALSE(bike.bikeSounds.IdleEngine->mute());
    EXPECT_FALSE(bike.soundsMuted);
    EXPECT_TRUE(aiOf(bike).AIActive);
    aiOf(bike).vehicleStatus = VehicleStatus::Player;
    bike.motorRPM = 1234;
    cs.steps(1);
    EXPECT_FALSE(aiOf(bike).AIActive);
    EXPECT_EQ(aiOf(bike).currentGear, bike.currentGear);
    EXPECT_TRUE(aiOf(bike).automaticGear);
    EXPECT_FLOAT_EQ(aiOf(bike).powerShift, bike.powerShift);
}

TEST(BikeBalance, WaterPlaysTheCrashSoundAWallDoesNot) {
    for (const char* tag : {"Water", "Untagged"}) {
        SCOPED_TRACE(tag);
        CarScene cs;
        engine::GameObject& block = cs.world().create("Block");
        block.setTag(tag);
        block.transform().setPosition({0, 1, 2.6f});
        block.addComponent<engine::BoxCollider>().setSize({6, 2, 1});
        BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn);
        cs.steps(5);
        bodyOf(bike).setVelocity({0, 0, 12});
        bool played = false;
        float volume = 0;
        for (int i = 0; i < 60 && !played; ++i) {
            cs.steps(1);
            played = bike.bikeSounds.crash->isPlaying();
            volume = bike.bikeSounds.crash->volume();
        }
        EXPECT_EQ(played, std::string(tag) == "Water");
        if (played) {
            EXPECT_GT(volume, 0.5f);  // as loud as the speed it came in with, not the speed left
        }
    }
}

}  // namespace
