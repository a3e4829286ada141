#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/CapsuleCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

enum class Floor { Box, Mesh };

const char* name(Floor f) { return f == Floor::Box ? "box floor" : "mesh floor"; }

void makeFloor(PhysicsScene& s, Floor f) {
    if (f == Floor::Box) {
        s.groundBox(0, 200);
    } else {
        s.groundMesh(40, 200);
    }
}

// A walking figure as the game builds it: an upright capsule on a body that may not turn.
RigidBody& walker(PhysicsScene& s, const Vec3& feet) {
    GameObject& o = s.create("Walker");
    o.transform().setPosition(feet);
    auto& capsule = o.addComponent<CapsuleCollider>();
    capsule.setRadius(0.3f);
    capsule.setHeight(1.8f);
    capsule.setCenter({0, 0.9f, 0});
    RigidBody& body = o.addComponent<RigidBody>();
    body.setMass(70);
    body.setConstraints(RigidbodyConstraints::FreezeRotation);
    return body;
}

// Drops a walker onto the floor at `speed`, meeting it `phase` into a step: the walker and
// the lowest its feet came in the first ten steps.
std::pair<RigidBody*, float> dropWalker(PhysicsScene& s, float speed, float phase) {
    RigidBody& body = walker(s, {0, phase * speed * Time::kFixedDeltaTime, 0});
    body.setVelocity({0, -speed, 0});
    float lowest = 1e9f;
    for (int i = 0; i < 10; ++i) {
        s.steps(1);
        lowest = std::min(lowest, body.transform().position().y);
    }
    return {&body, lowest};
}

class Landing : public ::testing::TestWithParam<Floor> {};

TEST_P(Landing, AFallingWalkerRestsOnTheFloorWithinAFewSteps) {
    for (float speed : {5.0f, 12.0f, 20.0f}) {
        // Where within a step the feet meet the floor: just after it starts, halfway, at its end.
        for (float phase : {0.1f, 0.5f, 0.95f}) {
            SCOPED_TRACE(testing::Message() << name(GetParam()) << ", landing at " << speed << " m/s, "
                                            << phase << " into the step");
            PhysicsScene s;
            makeFloor(s, GetParam());
            const auto [walking, lowest] = dropWalker(s, speed, phase);
            const RigidBody& body = *walking;
            EXPECT_GT(lowest, -0.02f);
            EXPECT_NEAR(body.transform().position().y, 0, 0.02f);
            EXPECT_LT(std::abs(body.velocity().y), 0.05f);
            s.steps(40);  // and it stays there
            EXPECT_NEAR(body.transform().position().y, 0, 0.02f);
        }
    }
}

TEST_P(Landing, ARunnerLandingOnTheRunKeepsGoingAcrossTheFloor) {
    PhysicsScene s;
    makeFloor(s, GetParam());
    RigidBody& body = walker(s, {0, 0.1f, 0});
    body.setVelocity({5, -12, 0});
    s.steps(10);
    EXPECT_NEAR(body.transform().position().y, 0, 0.02f);
    EXPECT_GT(body.transform().position().x, 0.5f);  // the floor stops the fall, not the run
}

TEST_P(Landing, AWalkerPlacedInsideTheFloorComesOutWithinAFewSteps) {
    PhysicsScene s;
    makeFloor(s, GetParam());
    RigidBody& body = walker(s, {0, -0.2f, 0});
    s.steps(10);
    EXPECT_NEAR(body.transform().position().y, 0, 0.02f);
    EXPECT_LT(body.velocity().y, 0.5f);  // pushed out, not thrown
}

TEST_P(Landing, ABoxFallingFastOntoTheFloorLandsOnIt) {
    PhysicsScene s;
    makeFloor(s, GetParam());
    RigidBody& box = s.dynamicBox({0, 0.3f, 0}, {0.4f, 0.4f, 0.4f}, 20);
    box.setVelocity({0, -20, 0});
    s.steps(10);
    EXPECT_NEAR(box.transform().position().y, 0.2f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Floors, Landing, ::testing::Values(Floor::Box, Floor::Mesh));

// A mesh that rode on a body is ground of its own once the body is gone: a fast walker
// lands on it as on any floor instead of sinking in for a step.
TEST(Landing, AMeshLeftBehindByItsBodyIsFloor) {
    PhysicsScene s;
    GameObject& cart = s.create("Cart");
    RigidBody& cartBody = cart.addComponent<RigidBody>();
    cartBody.setKinematic(true);
    s.groundMesh(40, 200).transform().setParent(&cart.transform());
    s.steps(1);
    s.scene().destroy(cartBody);
    s.steps(1);
    const auto [body, lowest] = dropWalker(s, 20, 0.5f);
    EXPECT_GT(lowest, -0.02f);
    EXPECT_NEAR(body->transform().position().y, 0, 0.02f);
}

}  // namespace
