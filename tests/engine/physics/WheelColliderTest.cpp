#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

enum class Ground { Box, Mesh };

void makeGround(PhysicsScene& s, Ground g) {
    if (g == Ground::Box) {
        s.groundBox(0, 2000);
    } else {
        s.groundMesh(150, 1200);
    }
}

const char* name(Ground g) { return g == Ground::Box ? "box ground" : "mesh ground"; }

// Pushes its body down with a fixed force every physics step.
class Load : public Component {
public:
    float newtons = 0;
    void fixedUpdate() override { gameObject().getComponent<RigidBody>()->addForce({0, -newtons, 0}); }
};

float compressionOf(const WheelCollider& w) {
    Vec3 p;
    Quat r;
    w.worldPose(p, r);
    const Transform& t = w.transform();
    return w.suspensionDistance() - glm::dot(t.transformPoint(w.center()) - p, t.up());
}

float speedOf(const Car& c) { return glm::length(c.body->velocity()); }

class WheelOnGround : public ::testing::TestWithParam<Ground> {};

TEST_P(WheelOnGround, RestCompressionMatchesSpringMassAndTarget) {
    struct Case {
        float spring, mass, target, load;
    };
    const Case cases[] = {{30000, 1200, 0.5f, 0},    {25000, 1500, 0.5f, 0}, {35000, 800, 0.2f, 0},
                          {30000, 1200, 0.8f, 0},    {30000, 1200, 0.5f, 2400}, {20000, 1000, 0.3f, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << name(GetParam()) << " spring " << c.spring << " mass " << c.mass
                                        << " target " << c.target << " load " << c.load);
        PhysicsScene s;
        makeGround(s, GetParam());
        CarDesign design;
        design.spring = {c.spring, 2500, c.target};
        design.mass = c.mass;
        Car car = s.car({0, 0.8f, 0}, design);
        car.root->addComponent<Load>().newtons = c.load;
        s.steps(250);
        const float expected = c.target * design.travel + c.load / (4 * c.spring);
        for (WheelCollider* w : car.wheels) {
            EXPECT_TRUE(w->isGrounded());
            EXPECT_NEAR(compressionOf(*w), expected, 0.003f);
            EXPECT_NEAR(w->sprungMass(), c.mass / 4, 1e-2f);
            EXPECT_NEAR(w->groundHit()->force, c.mass * 9.81f / 4 + c.load / 4, 0.05f * c.mass);
        }
        // At rest nothing creeps or shakes.
        const Vec3 before = car.root->transform().position();
        s.steps(50);
        EXPECT_LT(glm::length(car.root->transform().position() - before), 0.001f);
    }
}

TEST_P(WheelOnGround, FixedMotorTorqueReachesASteadyTopSpeed) {
    struct Case {
        float torque, drag;
    };
    for (const Case& c : {Case{300, 0.5f}, Case{600, 0.5f}, Case{300, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << name(GetParam()) << " torque " << c.torque << " drag " << c.drag);
        PhysicsScene s;
        makeGround(s, GetParam());
        CarDesign design;
        design.drag = c.drag;
        Car car = s.car({0, 0.6f, 0}, design);
        for (WheelCollider* w : car.wheels) w->setMotorTorque(c.torque);
        s.steps(650);
        const float v1 = speedOf(car);
        s.steps(100);
        const float v2 = speedOf(car);
        // Drive force 4 T / r against drag m v d.
        const float expected = 4 * c.torque / design.radius / (design.mass * c.drag);
        EXPECT_NEAR(v2, v1, 0.01f * v2);
        EXPECT_NEAR(v2, expected, 0.03f * expected);
        EXPECT_GT(car.body->velocity().z, 0);
    }
}

TEST_P(WheelOnGround, BrakeTorqueStopsWithinADistanceThatShrinksWithTorque) {
    float last = 1e9f;
    for (float torque : {250.0f, 500.0f, 1000.0f, 2000.0f, 8000.0f}) {
        SCOPED_TRACE(testing::Message() << name(GetParam()) << " brake " << torque);
        PhysicsScene s;
        makeGround(s, GetParam());
        CarDesign design;
        Car car = s.car({0, 0.6f, 0}, design);
        s.steps(50);
        car.body->setVelocity({0, 0, 15});
        s.steps(5);  // the wheels roll with the car
        const float start = car.root->transform().position().z;
        for (WheelCollider* w : car.wheels) w->setBrakeTorque(torque);
        int guard = 0;
        while (speedOf(car) > 0.05f && guard++ < 2000) s.steps(1);
        const float distance = car.root->transform().position().z - start;
        EXPECT_LT(guard, 2000);
        if (torque <= 1000) {
            EXPECT_LT(distance, last);
        } else {
            // Beyond the grip the wheels lock and the sliding tyres, at the curve's asymptote
            // value, set the distance: longer than at the edge of locking, where they held.
            const float v = 15, a = design.forward.asymptoteValue * 9.81f;
            EXPECT_NEAR(distance, v * v / (2 * a), 0.05f * v * v / (2 * a));
            EXPECT_GE(distance, last * 0.999f);
        }
        if (torque <= 500) {
            // Below the grip limit the wheels roll and the brakes set the pace: v^2 / (2 a).
            const float v = 15, a = 4 * torque / design.radius / design.mass;
            EXPECT_NEAR(distance, v * v / (2 * a), 0.1f * v * v / (2 * a));
        }
        last = distance;
        s.steps(50);
        EXPECT_LT(speedOf(car), 0.05f);  // and it stays stopped
    }
}

TEST_P(WheelOnGround, SteadyTurnGivesSidewaysSlipOfTheRightSign) {
    for (float steer : {12.0f, -12.0f}) {
        SCOPED_TRACE(testing::Message() << name(GetParam()) << " steer " << steer);
        PhysicsScene s;
        makeGround(s, GetParam());
        CarDesign design;
        design.drag = 0.3f;
        Car car = s.car({0, 0.6f, 0}, design);
        for (WheelCollider* w : car.wheels) w->setMotorTorque(250);
        car.wheels[0]->setSteerAngle(steer);
        car.wheels[1]->setSteerAngle(steer);
        s.steps(300);
        // Turning right (positive steer) the tyres are dragged to their left: negative slip.
        for (WheelCollider* w : car.wheels) {
            ASSERT_TRUE(w->isGrounded());
            EXPECT_LT(w->groundHit()->sidewaysSlip * steer, 0);
        }
        EXPECT_GT(car.body->angularVelocity().y * steer, 0);
        EXPECT_GT(speedOf(car), 3);
    }
}

TEST_P(WheelOnGround, ZeroFrictionStiffnessSlides) {
    for (float stiffness : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << name(GetParam()) << " stiffness " << stiffness);
        PhysicsScene s;
        makeGround(s, GetParam());
        CarDesign design;
        design.forward.stiffness = stiffness;
        design.sideways.stiffness = stiffness;
        Car car = s.car({0, 0.6f, 0}, design);
        s.steps(50);
        car.body->setVelocity({6, 0, 6});
        for (WheelCollider* w : car.wheels) w->setBrakeTorque(3000);
        s.steps(100);
        if (stiffness == 0) {
            EXPECT_NEAR(speedOf(car), std::sqrt(72.0f), 0.05f);
        } else {
            EXPECT_LT(speedOf(car), 0.05f);
        }
    }
}

TEST_P(WheelOnGround, DroppedFromTwoMetresSettlesWithoutBouncingAway) {
    PhysicsScene s;
    makeGround(s, GetParam());
    CarDesign design;
    design.spring = {35000, 4000, 0.5f};
    design.wheelMass = 1000;
    const float rest = 0.55f;
    Car car = s.car({0, rest + 2, 0}, design);
    float highestAfterTouch = 0;
    bool touched = false;
    for (int i = 0; i < 250; ++i) {
        s.steps(1);
        const float y = car.root->transform().position().y;
        touched = touched || car.wheels[0]->isGrounded();
        if (touched) highestAfterTouch = std::max(highestAfterTouch, y);
    }
    EXPECT_LT(highestAfterTouch, rest + 0.25f);
    EXPECT_NEAR(car.root->transform().position().y, rest, 0.005f);
    EXPECT_LT(std::abs(car.body->velocity().y), 0.01f);
    EXPECT_NEAR(glm::dot(car.root->transform().up(), Vec3(0, 1, 0)), 1, 1e-4f);
}

TEST_P(WheelOnGround, RpmMatchesGroundSpeedWhenRolling) {
    for (float speed : {5.0f, -8.0f, 20.0f}) {
        SCOPED_TRACE(testing::Message() << name(GetParam()) << " speed " << speed);
        PhysicsScene s;
        makeGround(s, GetParam());
        CarDesign design;
        Car car = s.car({0, 0.6f, 0}, design);
        s.steps(50);
        car.body->setVelocity({0, 0, speed});
        s.steps(50);
        const float v = car.body->velocity().z;
        const float expected = v / (2 * math::kPi * design.radius) * 60;
        for (WheelCollider* w : car.wheels) {
            EXPECT_NEAR(w->rpm(), expected, 0.005f * std::abs(expected));
            EXPECT_NEAR(w->groundHit()->forwardSlip, 0, 0.01f);
        }
    }
}

TEST_P(WheelOnGround, NoTunnellingAt200KilometresPerHour) {
    PhysicsScene s;
    makeGround(s, GetParam());
    CarDesign design;
    design.spring = {25000, 1500, 0.5f};
    design.wheelMass = 1000;
    Car car = s.car({0, 0.6f, -500}, design);
    for (WheelCollider* w : car.wheels) w->setMotorTorque(3000);
    int guard = 0;
    while (car.body->velocity().z < 55.6f && guard++ < 600) s.steps(1);
    ASSERT_LT(guard, 600);
    car.body->setVelocity(car.body->velocity() + Vec3(0, -10, 0));  // and coming down hard
    float lowest = 1e9f;
    for (int i = 0; i < 100; ++i) {
        s.steps(1);
        lowest = std::min(lowest, car.root->transform().position().y);
    }
    EXPECT_GT(lowest, 0.25f);  // the body's underside never reaches the ground
    EXPECT_GT(car.body->velocity().z, 50);
    for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->isGrounded());
}

TEST_P(WheelOnGround, HandBrakeTurnDoesNotLaunch) {
    PhysicsScene s;
    makeGround(s, GetParam());
    CarDesign design;
    design.centerOfMass = {0, -0.5f, 0};
    design.spring = {25000, 1500, 0.5f};
    design.wheelMass = 1000;
    Car car = s.car({0, 0.6f, 0}, design);
    s.steps(50);
    car.body->setVelocity({0, 0, 25});
    s.steps(5);
    for (int i : {0, 1}) car.wheels[size_t(i)]->setSteerAngle(25);
    for (int i : {2, 3}) {
        WheelFrictionCurve loose = design.sideways;
        loose.stiffness = 0.4f;
        car.wheels[size_t(i)]->setSidewaysFriction(loose);
        car.wheels[size_t(i)]->setBrakeTorque(8000);
    }
    float highest = 0, fastestUp = 0, lowestUp = 1;
    for (int i = 0; i < 150; ++i) {
        s.steps(1);
        highest = std::max(highest, car.root->transform().position().y);
        fastestUp = std::max(fastestUp, car.body->velocity().y);
        lowestUp = std::min(lowestUp, glm::dot(car.root->transform().up(), Vec3(0, 1, 0)));
    }
    EXPECT_LT(highest, 0.8f);
    EXPECT_LT(fastestUp, 1.0f);
    EXPECT_GT(lowestUp, 0.85f);
    EXPECT_GT(std::abs(car.body->angularVelocity().y) + speedOf(car), 0);  // it did turn or slide
}

INSTANTIATE_TEST_SUITE_P(Grounds, WheelOnGround, ::testing::Values(Ground::Box, Ground::Mesh));

TEST(WheelCollider, SprungMassFollowsTheLayoutAroundTheCentreOfMass) {
    for (float comZ : {0.0f, 0.65f, -0.4f}) {
        SCOPED_TRACE(comZ);
        PhysicsScene s;
        s.groundBox();
        CarDesign design;
        design.centerOfMass = {0, -0.3f, comZ};
        Car car = s.car({0, 0.6f, 0}, design);
        s.steps(100);
        const float front = design.mass * (design.wheelbase / 2 + comZ) / design.wheelbase / 2;
        EXPECT_NEAR(car.wheels[0]->sprungMass(), front, 1);
        EXPECT_NEAR(car.wheels[1]->sprungMass(), front, 1);
        EXPECT_NEAR(car.wheels[2]->sprungMass(), design.mass / 2 - front, 1);
        // Still level: every wheel rests at the target.
        for (WheelCollider* w : car.wheels) EXPECT_NEAR(compressionOf(*w), 0.1f, 0.003f);
    }
}

TEST(WheelCollider, AddedAtRunTimeToNewChildrenOfAnExistingBody) {
    PhysicsScene s;
    s.groundBox();
    CarDesign design;
    GameObject& root = s.create("Car");
    root.transform().setPosition({0, 0.6f, 0});
    root.addComponent<BoxCollider>().setSize(design.bodySize);
    RigidBody& body = root.addComponent<RigidBody>();
    body.setMass(design.mass);
    s.steps(60);
    EXPECT_NEAR(root.transform().position().y, 0.3f, 0.02f);  // resting on its box
    for (float x : {-0.8f, 0.8f}) {
        for (float z : {-1.3f, 1.3f}) {
            GameObject& w = s.create("WheelCollider", &root.transform());
            w.transform().setPosition(root.transform().transformPoint({x, -0.1f, z}));
            auto& wc = w.addComponent<WheelCollider>();
            wc.setRadius(design.radius);
        }
    }
    s.steps(150);
    for (WheelCollider* w : root.getComponentsInChildren<WheelCollider>()) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_EQ(w->attachedRigidbody(), &body);
    }
    EXPECT_NEAR(root.transform().position().y, 0.55f, 0.01f);
}

TEST(WheelCollider, CastsIgnoreTheVehiclesOwnCollidersAndTriggers) {
    PhysicsScene s;
    s.groundBox();
    GameObject& zone = s.staticBox({0, 0.2f, 0}, {10, 0.4f, 10});
    zone.getComponent<BoxCollider>()->setTrigger(true);
    CarDesign design;
    design.bodySize = {1.8f, 1.0f, 4};  // reaches below the wheel tops
    Car car = s.car({0, 0.6f, 0}, design);
    GameObject& handle = s.create("Handle", &car.root->transform());
    handle.transform().setLocalPosition({0, -0.5f, 0});
    auto& t = handle.addComponent<BoxCollider>();
    t.setSize({3, 0.5f, 5});
    t.setTrigger(true);
    s.steps(150);
    for (WheelCollider* w : car.wheels) {
        ASSERT_TRUE(w->isGrounded());
        EXPECT_EQ(w->groundHit()->collider->gameObject().name(), "Ground");
        EXPECT_NEAR(compressionOf(*w), 0.1f, 0.003f);
    }
}

TEST(WheelCollider, DisabledWheelsApplyNothing) {
    PhysicsScene s;
    s.groundBox();
    Car car = s.car({0, 0.6f, 0});
    s.steps(100);
    for (WheelCollider* w : car.wheels) w->setEnabled(false);
    s.steps(100);
    EXPECT_NEAR(car.root->transform().position().y, 0.3f, 0.02f);
    for (WheelCollider* w : car.wheels) EXPECT_FALSE(w->isGrounded());
    for (WheelCollider* w : car.wheels) w->setEnabled(true);
    s.steps(150);
    EXPECT_NEAR(car.root->transform().position().y, 0.55f, 0.01f);
}

}  // namespace

namespace {

// A parked car with its brakes on stands on a slope instead of creeping down it: a tyre
// that has not broken away holds up to its curve's peak, and a brake that can hold the
// wheel against all the tyre passes holds it still.
TEST(WheelSlope, BrakedCarStandsOnASlope) {
    for (const float degrees : {1.5f, 3.0f, 10.0f}) {
        SCOPED_TRACE(degrees);
        PhysicsScene s;
        GameObject& slope = s.staticBox({0, -0.5f, 0}, {60, 1, 60});
        slope.transform().setRotation(math::euler(-degrees, 0, 0));  // rising toward +z
        Car car = s.car({0, 1.2f, 0}, CarDesign{});
        car.root->transform().setRotation(math::euler(-degrees, 0, 0));
        for (WheelCollider* w : car.wheels) w->setBrakeTorque(5000);
        s.steps(100);  // settle
        const Vec3 start = car.root->transform().position();
        s.steps(500);  // ten seconds
        EXPECT_LT(glm::distance(car.root->transform().position(), start), 0.05f);
    }
}

// A car set down and left, braked or not: once its body sleeps its wheels no longer turn,
// so the wheel models stand still however long it waits (left with the last step's spin,
// a parked car's wheels crept round for ever).
TEST(WheelSlope, AParkedCarsWheelsStopTurningWhenItSleeps) {
    for (const float brake : {0.0f, 3000.0f}) {
        SCOPED_TRACE(brake);
        PhysicsScene s;
        s.groundBox(0, 400);
        Car car = s.car({0, 0.8f, 0});
        for (WheelCollider* w : car.wheels) w->setBrakeTorque(brake);
        int frames = 0;
        while (!car.body->isSleeping() && frames < 1500) s.steps(1), ++frames;
        s.steps(1);  // the first step it sleeps through
        ASSERT_TRUE(car.body->isSleeping());
        std::array<Quat, 4> at;
        for (size_t i = 0; i < 4; ++i) {
            Vec3 p;
            car.wheels[i]->worldPose(p, at[i]);
            EXPECT_EQ(car.wheels[i]->rpm(), 0) << "wheel " << i;
        }
        s.steps(600);
        ASSERT_TRUE(car.body->isSleeping());
        for (size_t i = 0; i < 4; ++i) {
            Vec3 p;
            Quat r;
            car.wheels[i]->worldPose(p, r);
            EXPECT_EQ(r, at[i]) << "wheel " << i << " turned while its car slept";
        }
    }
}

}  // namespace

namespace {

TEST(WheelInTheAir, SpinsUpUnderTorqueButNeverPastItsTopSpeed) {
    PhysicsScene s;  // no ground: the car falls, its wheels touch nothing
    Car car = s.car({0, 10, 0}, CarDesign{});
    car.body->setUseGravity(false);
    for (WheelCollider* w : car.wheels) w->setMotorTorque(3000);
    s.steps(10);
    EXPECT_GT(car.wheels[0]->rpm(), 100);
    s.steps(250);
    for (WheelCollider* w : car.wheels) {
        EXPECT_FALSE(w->isGrounded());
        EXPECT_LE(std::abs(w->rpm()), WheelCollider::kMaxRpm * 1.0001f);
        EXPECT_GT(w->rpm(), 0.9f * WheelCollider::kMaxRpm);
    }
}

}  // namespace

namespace {

struct CarState {
    Vec3 position, velocity, spin;
    Quat rotation;
    float rpm;
    bool operator==(const CarState&) const = default;
};

CarState stateOf(const Car& c) {
    return {c.root->transform().position(), c.body->velocity(), c.body->angularVelocity(),
            c.root->transform().rotation(), c.wheels[0]->rpm()};
}

// The wheels of several cars are solved together, two at a time, when nothing one of them
// does can reach the other within the step. What a car does must still depend only on what
// it meets: driven the same way, it ends in exactly the same state alone or among other cars
// far away, before or after it in the scene. A car that comes down on another's roof sees the
// lower car as that car's own wheels left it, whether or not a far car came between them.
TEST(WheelCars, ACarEndsTheSameAloneOrAmongFarCars) {
    // Which cars the scene has, in the order they are made: 'X' the car watched, 'R' one on
    // its roof, '-' a far car.
    auto run = [](const char* order, std::vector<CarState>& watched) {
        PhysicsScene s;
        s.groundMesh(150, 1200);
        std::vector<Car> cars;
        std::vector<size_t> watch;
        float far = 40;
        for (const char* c = order; *c != 0; ++c) {
            if (*c == '-') {
                cars.push_back(s.car({far, 0.8f, 30}));
                far += 40;
            } else {
                cars.push_back(s.car({0, *c == 'R' ? 1.75f : 0.8f, 0}));
                watch.push_back(cars.size() - 1);
            }
            Car& car = cars.back();
            for (int w = 0; w < 4; ++w) {
                car.wheels[size_t(w)]->setMotorTorque(*c == 'R' ? 0 : 200);
                if (w < 2) car.wheels[size_t(w)]->setSteerAngle(*c == '-' ? -8 : 12);
            }
        }
        s.steps(150);
        watched.clear();
        for (size_t i : watch) watched.push_back(stateOf(cars[i]));
    };
    struct Case {
        const char* alone;
        const char* among;
    };
    const Case cases[] = {{"X", "-X"}, {"X", "X-"}, {"X", "-X-"}, {"X", "--X--"}, {"X", "-X--"},
                          {"XR", "X-R"}, {"XR", "-XR"}, {"XR", "-X-R-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alone << " against " << c.among);
        std::vector<CarState> alone, among;
        run(c.alone, alone);
        run(c.among, among);
        ASSERT_EQ(alone.size(), among.size());
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(alone[i] == among[i]) << "car " << i;
        EXPECT_GT(glm::length(alone[0].velocity), 1.0f);  // the watched car drove
    }
}

}  // namespace
