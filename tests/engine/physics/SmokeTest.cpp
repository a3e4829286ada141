/*
 * Drops a sphere and a car onto the ground box and steps the scene until they settle, checking the
 * ball's height, a ray's distance and the wheels' contact.
 */
#include <gtest/gtest.h>

#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

TEST(Smoke, SphereFallsOntoGround) {
    PhysicsScene s;
    s.groundBox();
    GameObject& o = s.create("Ball");
    o.transform().setPosition({0, 5, 0});
    o.addComponent<SphereCollider>().setRadius(0.5f);
    o.addComponent<RigidBody>();
    // Four seconds at 0.02 s a step; the 4.5 m fall takes about one.
    s.steps(200);
    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.05f);
    // Cast 2 m aside, clear of the 0.5 m ball, to meet the ground at y = 0.
    auto hit = s.physics.raycast({2, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 10, 1e-3);
}

TEST(Smoke, CarRests) {
    PhysicsScene s;
    s.groundBox();
    Car c = s.car({0, 1, 0});
    s.steps(300);
    for (auto* w : c.wheels) {
        EXPECT_TRUE(w->isGrounded());
        auto h = w->groundHit();
        // Printed only; no expectation checks these values.
        if (h) printf("force %f slip %f %f comp? rpm %f sprung %f\n", h->force, h->forwardSlip, h->sidewaysSlip, w->rpm(), w->sprungMass());
    }
    printf("car y %f v %f\n", c.root->transform().position().y, glm::length(c.body->velocity()));
}
