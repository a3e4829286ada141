#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

// The car as the game fits it: heavy wheels, soft springs and the designers' curves, whose
// values run into the thousands; `divisor` is the game's grip divisor (stiffness 2 / divisor).
CarDesign gameCar(float divisor, float sideExtremum = 1, float steerInput = 0) {
    CarDesign design;
    design.radius = 0.4f;
    design.wheelMass = 1000;
    design.spring = {25000, 1500, 0.5f};
    design.centerOfMass = {0, -0.1f, 0};  // a little above the hubs
    const float stiffness = divisor > 0 ? 2 / divisor : 0;
    design.forward = {2, 1, 20, 5000, stiffness};
    design.sideways = {std::abs(steerInput) + 0.3f, sideExtremum, 2, 7500, stiffness};
    return design;
}

constexpr float kG = 9.81f;

float gameSpeed(const Car& c) { return glm::length(c.body->velocity()) * 2.7f; }
float upTilt(const Car& c) {
    return std::acos(std::clamp(glm::dot(c.root->transform().up(), Vec3(0, 1, 0)), -1.0f, 1.0f)) * math::kRad2Deg;
}

// Settles the car on a flat box ground and sets it rolling along +Z at `speed` (game measure).
Car rolling(PhysicsScene& s, const CarDesign& design, float speed, float gripLimit) {
    s.groundBox(0, 4000);
    Car car = s.car({0, 0.65f, 0}, design);
    for (WheelCollider* w : car.wheels) w->setGripLimit(gripLimit);
    s.steps(50);
    car.body->setVelocity({0, 0, speed / 2.7f});
    s.steps(5);  // the wheels roll with the car
    return car;
}

TEST(Grip, LockedWheelsStopACarFromSpeed100WithinTheGripsDistance) {
    for (float limit : {1.0f, 1.2f}) {
        SCOPED_TRACE(testing::Message() << "grip limit " << limit);
        PhysicsScene s;
        Car car = rolling(s, gameCar(1.5f), 100, limit);
        const float v = glm::length(car.body->velocity());
        const Vec3 from = car.root->transform().position();
        for (WheelCollider* w : car.wheels) w->setBrakeTorque(8000);
        int steps = 0;
        bool locked = true;
        while (gameSpeed(car) > 1 && steps++ < 1000) {
            s.steps(1);
            // The heavy wheels take over a second to stop against the ground's pull.
            if (steps > 75 && gameSpeed(car) > 10)
                for (const WheelCollider* w : car.wheels) locked = locked && std::abs(w->rpm()) < 1;
        }
        ASSERT_LT(steps, 1000);
        EXPECT_TRUE(locked);  // the brakes pass far more than the tyres: the wheels stand still
        const float distance = glm::length(car.root->transform().position() - from);
        const float ideal = v * v / (2 * limit * kG);
        EXPECT_GT(distance, 0.85f * ideal);
        EXPECT_LT(distance, 1.2f * ideal);
        EXPECT_LT(upTilt(car), 10);
    }
}

TEST(Grip, FullLockAtSpeed80SlidesInsteadOfRollingOver) {
    for (float steer : {25.0f, -25.0f}) {
        for (float sideExtremum : {1.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "steer " << steer << ", sideways extremum " << sideExtremum);
            PhysicsScene s;
            Car car = rolling(s, gameCar(1.5f, sideExtremum, 1), 80, 1.2f);
            car.wheels[0]->setSteerAngle(steer);
            car.wheels[1]->setSteerAngle(steer);
            float worst = 0, lowest = 1e9f;
            for (int i = 0; i < 150; ++i) {
                s.steps(1);
                worst = std::max(worst, upTilt(car));
                lowest = std::min(lowest, car.root->transform().position().y);
            }
            EXPECT_LT(worst, 30);
            EXPECT_GT(lowest, 0.3f);  // the body never touches down
            EXPECT_GT(car.body->angularVelocity().y * steer, 0);  // it did turn its way
        }
    }
}

TEST(Grip, LateralAccelerationSaturatesNearTheLimit) {
    // Turns at speed 80 with more and more lock: the pull rises, then stops near the limit.
    float last = 0;
    for (float steer : {0.5f, 1.0f, 2.0f, 4.0f, 6.0f, 8.0f, 12.0f, 25.0f}) {
        SCOPED_TRACE(testing::Message() << "steer " << steer);
        PhysicsScene s;
        Car car = rolling(s, gameCar(1.5f, 3), 80, 1.2f);
        car.wheels[0]->setSteerAngle(steer);
        car.wheels[1]->setSteerAngle(steer);
        // The mean pull toward the turn's centre over a second: speed times how fast the
        // velocity's heading turns.
        auto heading = [&] { return std::atan2(car.body->velocity().x, car.body->velocity().z); };
        s.steps(10);
        const float h0 = heading(), v0 = glm::length(car.body->velocity());
        s.steps(50);
        const float turned = std::abs(std::remainder(heading() - h0, 2 * math::kPi));
        const float pull = 0.5f * (v0 + glm::length(car.body->velocity())) * turned / (50 * Time::kFixedDeltaTime);
        EXPECT_LT(pull, 1.2f * kG * 1.05f);  // never beyond what the tyres pass
        if (steer <= 2) {
            EXPECT_GT(pull, last * 1.3f);  // below the limit more lock pulls harder
        } else if (steer <= 12) {
            EXPECT_NEAR(pull, last, 0.15f * last);  // at the limit it no longer does
            EXPECT_GT(pull, 1.2f * kG * 0.6f);
        } else {
            EXPECT_GT(pull, 1.2f * kG * 0.3f);  // full lock: the front tyres plough
        }
        last = pull;
    }
}

TEST(Grip, LooserTyresSlideSoonerAndZeroStiffnessSlidesFreely) {
    // A sideways shove at speed 40: the grip divisor sets how much of it the tyres take out.
    struct Case {
        float divisor;
        float lateralLeftMin, lateralLeftMax;  // m/s still sliding sideways after 0.5 s
    };
    const float shove = 6;
    // At most gripLimit * g * 0.5 s = 5.9 m/s comes out; a fifth of the stiffness takes out
    // at most 0.4 of that.
    const Case cases[] = {{1.5f, 0, 1.5f}, {5, 3.0f, 4.6f}, {0, shove - 0.05f, shove + 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "divisor " << c.divisor);
        PhysicsScene s;
        Car car = rolling(s, gameCar(c.divisor), 40, 1.2f);
        car.body->setVelocity(car.body->velocity() + Vec3(shove, 0, 0));
        s.steps(25);
        EXPECT_GE(car.body->velocity().x, c.lateralLeftMin);
        EXPECT_LE(car.body->velocity().x, c.lateralLeftMax);
    }
}

TEST(Grip, SpinningWheelsPushAtMostTheLimit) {
    PhysicsScene s;
    Car car = rolling(s, gameCar(1.5f), 20, 1.2f);
    for (WheelCollider* w : car.wheels) w->setMotorTorque(20000);
    const float v0 = glm::length(car.body->velocity());
    s.steps(25);
    const float accel = (glm::length(car.body->velocity()) - v0) / (25 * Time::kFixedDeltaTime);
    EXPECT_LT(accel, 1.2f * kG * 1.05f);
    EXPECT_GT(accel, 1.2f * kG * 0.6f);
    for (WheelCollider* w : car.wheels) EXPECT_GT(w->groundHit()->forwardSlip, 2);  // spinning
}

TEST(Grip, ASpinningOrLockedWheelRollsAgainAsSoonAsItsTorqueDrops) {
    struct Case {
        const char* name;
        float speed, motor, brake;
    };
    for (const Case& c : {Case{"spinning", 20, 20000, 0}, Case{"locked", 80, 0, 8000}}) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        Car car = rolling(s, gameCar(1.5f), c.speed, 1.2f);
        for (WheelCollider* w : car.wheels) w->setMotorTorque(c.motor), w->setBrakeTorque(c.brake);
        s.steps(75);
        for (WheelCollider* w : car.wheels) EXPECT_GT(std::abs(w->groundHit()->forwardSlip), 5);
        for (WheelCollider* w : car.wheels) w->setMotorTorque(0), w->setBrakeTorque(0);
        // The wheels' own spin neither drives the car on nor holds it back: nothing like the
        // 0.24 m/s a step that the tyres pass at the limit, only the body rocking on its
        // springs as it comes out of the squat or the dive.
        float last = car.body->velocity().z;
        const float released = last;
        for (int i = 0; i < 25; ++i) {
            s.steps(1);
            for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->groundHit()->forwardSlip, 0, 0.05f);
            const float v = car.body->velocity().z;
            EXPECT_NEAR(v, last, 0.02f);
            last = v;
        }
        EXPECT_NEAR(last, released, 0.2f);
    }
}

TEST(Grip, LockedBackWheelsSlideTheTailOut) {
    // A gentle turn at speed 80: rolling, the car follows its front wheels; with its back
    // wheels locked they keep almost no grip across and the tail swings out.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "back wheels locked" : "rolling");
        PhysicsScene s;
        Car car = rolling(s, gameCar(1.5f, 3), 80, 1.2f);
        car.wheels[0]->setSteerAngle(4);
        car.wheels[1]->setSteerAngle(4);
        if (locked) car.wheels[2]->setBrakeTorque(8000), car.wheels[3]->setBrakeTorque(8000);
        s.steps(50);
        const Vec3 f = car.root->transform().forward(), v = car.body->velocity();
        const float slide = std::abs(math::deltaAngle(std::atan2(v.x, v.z), std::atan2(f.x, f.z)) * math::kRad2Deg);
        if (locked) {
            EXPECT_GT(slide, 20);
        } else {
            EXPECT_LT(slide, 5);
        }
    }
}

TEST(Grip, GripLimitRefusesBadValues) {
    PhysicsScene s;
    Car car = s.car({0, 1, 0});
    WheelCollider& w = *car.wheels[0];
    w.setGripLimit(0.9f);
    for (float bad : {-1.0f, std::nanf(""), INFINITY}) {
        w.setGripLimit(bad);
        EXPECT_FLOAT_EQ(w.gripLimit(), 0.9f);
    }
}

}  // namespace
