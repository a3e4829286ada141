// How the game's own cars handle on the track: braking, cornering, the hand brake, a
// caught slide, coasting, standing on a slope and pulling away, for every car body.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/city/CityScenes.h"
#include "content/models/CarModel.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/fixtures/GameWorld.h"

using namespace game;
using content::CarBody;
using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr float kG = 9.81f;
constexpr float kStep = 0.02f;  // s, the physics step

// What the car did up to one physics step.
struct Sample {
    float t = 0;       // s since the manoeuvre began
    Vec3 position{0};  // m
    Vec3 velocity{0};  // m/s
    Vec3 forward{0}, up{0};
    float speed = 0;   // the controller's measure
};

using PilotFn = std::function<bool(AIVehicle&, const Sample&)>;

float headingOf(const Vec3& v) { return std::atan2(v.x, v.z) * math::kRad2Deg; }
Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }
// Degrees between the car's heading and the way it moves.
float slideOf(const Sample& s) { return math::deltaAngle(headingOf(s.velocity), headingOf(s.forward)); }

// Drives a car from the physics step, before the car's controller reads its commands, so
// that a manoeuvre starts and ends on the same step at any frame rate: `pilot` sets the
// traffic driver's commands and returns false when the manoeuvre is over.
class Pilot : public engine::Component {
public:
    engine::GameObject* car = nullptr;
    PilotFn pilot;
    std::vector<Sample> samples;
    bool done = false;
    void fixedUpdate() override {
        if (done || !pilot) return;
        const engine::Transform& t = car->transform();
        Sample s;
        s.t = float(samples.size()) * kStep;
        s.position = t.position();
        s.velocity = car->getComponent<engine::RigidBody>()->velocity();
        s.forward = t.forward();
        s.up = t.up();
        s.speed = glm::length(s.velocity) * VehicleControl::kSpeedFactor;
        samples.push_back(s);
        done = !pilot(*car->getComponent<AIVehicle>(), s);
    }
};

// One of the game's own cars, from its template, on the track, driven by commands to its
// traffic driver.
class TrackCar {
public:
    TrackCar(CarBody body, const Vec3& position, const engine::Quat& rotation, float fps = 60) : fps_(fps) {
        engine::World& world = gw_.world();
        CarTemplates::registerAll(world.templates());
        std::string error;
        EXPECT_TRUE(content::registerScenes(world, {}, error)) << error;
        EXPECT_TRUE(world.loadScene("track"));
        // Started first, the pilot steps before the car.
        pilot_ = &world.scene().createObject("Pilot").addComponent<Pilot>();
        engine::GameObject& car = world.scene().instantiate(
            *world.templates().find(content::ModelTemplates::carTemplateName(body)), position, rotation);
        car.getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::AI;
        pilot_->car = &car;
        car_ = car.getComponent<VehicleControl>();
        fly([](AIVehicle& ai, const Sample&) {
            ai.AIAccel = 0;
            return true;
        }, 1.5f);  // settles on its wheels
    }
    VehicleControl& car() { return *car_; }
    // Runs a manoeuvre until it ends or `seconds` pass; its samples, one per physics step.
    const std::vector<Sample>& fly(const PilotFn& pilot, float seconds) {
        pilot_->pilot = pilot;
        pilot_->samples.clear();
        pilot_->done = false;
        const double end = gw_.time().timeSinceLevelLoad() + seconds;
        while (!pilot_->done && gw_.time().timeSinceLevelLoad() < end) gw_.step(1, 1 / fps_);
        return pilot_->samples;
    }
    // Full throttle straight on until `speed`; false if it is not reached within 15 s.
    bool upTo(float speed) {
        return fly([speed](AIVehicle& ai, const Sample& s) {
                   ai.AIAccel = 1;
                   return s.speed < speed;
               }, 15).back().speed >= speed;
    }

private:
    testing_support::GameWorld gw_;
    float fps_;
    Pilot* pilot_ = nullptr;
    VehicleControl* car_ = nullptr;
};

// The start of the track's longest straight: a corner, facing along the diagonal.
const Vec3 kCorner(-285, 0, -285);
const engine::Quat kDiagonal = math::euler(0, 45, 0);

struct Stop {
    float distance = 0;  // m
    float peak = 0;      // g, the most over 0.1 s
    float worstStep = 0; // g, the most in one step
    float turned = 0;    // degrees of heading
};

Stop brakeFrom100(CarBody body, float fps = 60) {
    TrackCar tc(body, kCorner, kDiagonal, fps);
    Stop r;
    if (!tc.upTo(100)) return r;
    const std::vector<Sample>& s = tc.fly([](AIVehicle& ai, const Sample& s) {
        ai.AIAccel = -1;
        return s.speed > 0.5f;
    }, 15);
    r.distance = glm::length(flat(s.back().position - s.front().position));
    for (size_t i = 1; i < s.size(); ++i) {
        r.worstStep = std::max(r.worstStep, glm::length(flat(s[i].velocity - s[i - 1].velocity)) / kStep / kG);
        if (i >= 5) r.peak = std::max(r.peak, glm::length(flat(s[i].velocity - s[i - 5].velocity)) / (5 * kStep) / kG);
    }
    r.turned = std::abs(math::deltaAngle(headingOf(s.front().forward), headingOf(s.back().forward)));
    return r;
}

const char* nameOf(CarBody b) {
    switch (b) {
        case CarBody::Hatchback: return "Hatchback";
        case CarBody::Sedan: return "Saloon";
        case CarBody::Van: return "Van";
    }
    return "";
}

// Each manoeuvre below is a column of the table; the cars are its rows.
class Handling : public ::testing::TestWithParam<CarBody> {};

TEST_P(Handling, BrakesFromSpeed100WithinTheTyresGrip) {
    const Stop r = brakeFrom100(GetParam());
    // 37 m/s at 1.0 to 1.3 g: the tyres' grip sets the stop, with no jolt as the brakes bite.
    EXPECT_GT(r.distance, 40);
    EXPECT_LT(r.distance, 75);
    EXPECT_GT(r.peak, 1.0f);
    EXPECT_LT(r.peak, 1.3f);
    EXPECT_LT(r.worstStep, 2.0f);
    EXPECT_LT(r.turned, 5);  // locked wheels slide straight on
}

TEST_P(Handling, CornersAtFullLockWithinTheGripOnAWiderCircleTheFasterItGoes) {
    float lastRadius = 0;
    for (const float target : {60.0f, 100.0f, 150.0f}) {
        SCOPED_TRACE(target);
        TrackCar tc(GetParam(), kCorner, kDiagonal);
        ASSERT_TRUE(tc.upTo(target));
        // Full lock, the throttle holding the speed.
        const std::vector<Sample>& s = tc.fly([target](AIVehicle& ai, const Sample& s) {
            ai.AISteer = 1;
            ai.AIAccel = math::clamp((target - s.speed) * 0.1f, 0, 1);
            return s.t < 3;
        }, 4);
        // The last 1.5 s: the pull toward the centre is the speed times the turn rate of the
        // velocity's direction.
        const Sample& a = s[s.size() - 76];
        const Sample& b = s.back();
        const float turned = std::abs(math::deltaAngle(headingOf(a.velocity), headingOf(b.velocity))) * math::kDeg2Rad;
        const float v = 0.5f * (glm::length(a.velocity) + glm::length(b.velocity));
        const float pull = v * turned / (b.t - a.t);
        const float radius = v * v / pull;
        EXPECT_GT(pull, 0.9f * kG);
        EXPECT_LT(pull, 1.4f * kG);
        EXPECT_GT(radius, lastRadius * 1.5f);
        lastRadius = radius;
        for (size_t i = s.size() - 76; i < s.size(); ++i) {
            EXPECT_NEAR(s[i].speed, target, 0.06f * target);
            EXPECT_GT(s[i].up.y, 0.95f);  // leans, never lifts a side
        }
    }
}

TEST_P(Handling, HandBrakeAtSpeedSlidesTheTailOut) {
    TrackCar tc(GetParam(), kCorner, kDiagonal);
    ASSERT_TRUE(tc.upTo(100));
    const std::vector<Sample>& s = tc.fly([](AIVehicle& ai, const Sample& s) {
        ai.AIAccel = 0;
        ai.AISteer = 1;
        ai.AIBrake = true;
        return s.t < 4 && s.speed > 5;
    }, 5);
    // The car turns round further than its path does: it slides.
    float heading = 0, course = 0, mostTurned = 0, courseThen = 0, sliding = 0, longestSlide = 0, lowestUp = 1;
    for (size_t i = 1; i < s.size(); ++i) {
        heading += math::deltaAngle(headingOf(s[i - 1].forward), headingOf(s[i].forward));
        course += math::deltaAngle(headingOf(s[i - 1].velocity), headingOf(s[i].velocity));
        if (std::abs(heading) > mostTurned) mostTurned = std::abs(heading), courseThen = std::abs(course);
        sliding = std::abs(slideOf(s[i])) > 30 ? sliding + kStep : 0;
        longestSlide = std::max(longestSlide, sliding);
        lowestUp = std::min(lowestUp, s[i].up.y);
    }
    EXPECT_GT(mostTurned, 90);
    EXPECT_LT(courseThen, mostTurned - 30);
    EXPECT_GE(longestSlide, 0.5f);
    EXPECT_GT(lowestUp, 0.9f);  // no roll over
}

TEST_P(Handling, ASlideIsCaughtWithCountersteerAndThrottle) {
    TrackCar tc(GetParam(), kCorner, kDiagonal);
    ASSERT_TRUE(tc.upTo(100));
    // A short pull of the hand brake with full lock swings the tail out; then the driver
    // lets go, steers against the slide and drives on.
    float widest = 0;
    const std::vector<Sample>& s = tc.fly([&](AIVehicle& ai, const Sample& s) {
        const float slide = slideOf(s);
        const bool pull = s.t < 0.5f;
        ai.AIBrake = pull;
        ai.AISteer = pull ? 1 : math::clamp(-slide / 20, -1, 1);
        ai.AIAccel = pull ? 0 : 0.5f;
        widest = std::max(widest, std::abs(slide));
        return s.t < 5;
    }, 6);
    EXPECT_GT(widest, 20);
    EXPECT_LT(widest, 90);  // never spins
    EXPECT_LT(std::abs(slideOf(s.back())), 10);
    EXPECT_GT(s.back().speed, 60);
}

TEST_P(Handling, ReleasedThrottleNeverSpeedsTheCarUp) {
    TrackCar tc(GetParam(), kCorner, kDiagonal);
    ASSERT_TRUE(tc.upTo(150));
    const std::vector<Sample>& s = tc.fly([](AIVehicle& ai, const Sample& s) {
        ai.AIAccel = 0;
        return s.t < 4;
    }, 5);
    for (size_t i = 1; i < s.size(); ++i) EXPECT_LE(s[i].speed, s[i - 1].speed + 1e-3f) << "at " << s[i].t << " s";
    EXPECT_LT(s.back().speed, s.front().speed - 20);
}

TEST_P(Handling, HandBrakeHoldsTheCarOnATenDegreeRampAtAnyFrameRate) {
    struct Case {
        float yaw, fps;  // facing up the ramp (0) or down it (180)
    };
    for (const Case c : {Case{0, 60}, Case{180, 60}, Case{0, 30}, Case{180, 144}}) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " at " << c.fps << " fps");
        TrackCar tc(GetParam(), Vec3(-40, 1.5f, 80), math::euler(-10, c.yaw, 0), c.fps);
        auto hold = [](AIVehicle& ai, const Sample& s) {
            ai.AIBrake = true;
            return s.t < 10;
        };
        tc.fly(hold, 2);
        const std::vector<Sample>& s = tc.fly(hold, 11);
        EXPECT_NEAR(s.back().up.y, std::cos(10 * math::kDeg2Rad), 0.01f);  // on the ramp
        EXPECT_LT(glm::distance(s.back().position, s.front().position), 0.05f);
        for (const Sample& x : s) EXPECT_LT(glm::length(x.velocity), 0.05f);  // nor shakes
    }
}

TEST_P(Handling, PullsAwayToSpeed100In2_5To6Seconds) {
    TrackCar tc(GetParam(), kCorner, kDiagonal);
    const std::vector<Sample>& s = tc.fly([](AIVehicle& ai, const Sample& s) {
        ai.AIAccel = 1;
        return s.speed < 100;
    }, 10);
    EXPECT_GT(s.back().t, 2.5f);
    EXPECT_LT(s.back().t, 6.0f);
    EXPECT_LT(std::abs(math::deltaAngle(headingOf(s.front().forward), headingOf(s.back().forward))), 3);
}

TEST_P(Handling, StopsInTheSameDistanceAt30And144FramesPerSecond) {
    const Stop slow = brakeFrom100(GetParam(), 30), fast = brakeFrom100(GetParam(), 144);
    EXPECT_NEAR(slow.distance, fast.distance, 0.02f * fast.distance);
}

INSTANTIATE_TEST_SUITE_P(Cars, Handling, ::testing::Values(CarBody::Sedan, CarBody::Hatchback, CarBody::Van),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

}  // namespace
