/*
 * Checks which trigger and collision events the physics raises, in what order and with what data.
 * Small listener components sit on the objects and record what they hear while a test moves,
 * switches or drops things and steps the scene. The trigger tests share one fixture whose two
 * listeners write into a single list, so an expected list also fixes the order between the two
 * sides. The collision tests keep one record per object and compare the two views of the same
 * impact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

// Writes "<own object>:<event>:<other object>" for every trigger event it hears.
class TriggerLog : public Component {
public:
    // Borrowed, and dereferenced unchecked in add(), so it must be set before the first event can
    // arrive.
    std::vector<std::string>* log = nullptr;
    void onTriggerEnter(Collider& other) override { add("enter", other); }
    void onTriggerStay(Collider& other) override { add("stay", other); }
    void onTriggerExit(Collider& other) override { add("exit", other); }

private:
    void add(const char* what, Collider& other) {
        log->push_back(gameObject().name() + ":" + what + ":" + other.gameObject().name());
    }
};

// Keeps a copy of each begin so its data can be read after the steps are over; stays are only
// counted.
class CollisionLog : public Component {
public:
    std::vector<Collision> begins;
    int stays = 0;
    void onCollisionEnter(const Collision& c) override { begins.push_back(c); }
    void onCollisionStay(const Collision&) override { ++stays; }
};

// A static trigger box at the origin and a kinematic "Mover" with a capsule that the
// test slides along x through it, one unit per step.
class TriggerScene : public ::testing::Test {
protected:
    // The box spans -1 to 1 along x, so the capsule's centre is on its face at x = -1, inside at 0
    // and well clear at 3.
    TriggerScene() {
        GameObject& zone = s.create("Zone");
        auto& box = zone.addComponent<BoxCollider>();
        box.setSize({2, 2, 2});
        box.setTrigger(true);
        zone.addComponent<TriggerLog>().log = &log;
        mover = &s.create("Mover");
        mover->transform().setPosition({-4, 0, 0});
        capsule = &mover->addComponent<CapsuleCollider>();
        capsule->setRadius(0.4f);
        mover->addComponent<RigidBody>().setKinematic(true);
        mover->addComponent<TriggerLog>().log = &log;
    }
    // Moves the mover to x and runs one step; returns what was heard in it.
    std::vector<std::string> stepAt(float x) {
        // Clearing first drops anything heard between steps, such as the exit raised by switching
        // a collider off.
        log.clear();
        mover->transform().setPosition({x, 0, 0});
        s.steps(1);
        return log;
    }
    using Lines = std::vector<std::string>;
    PhysicsScene s;
    std::vector<std::string> log;
    GameObject* mover = nullptr;
    CapsuleCollider* capsule = nullptr;
};

TEST_F(TriggerScene, EnterStayExitInOrderOnBothSides) {
    EXPECT_EQ(stepAt(-3), Lines{});
    // The step that enters also reports a stay, after both sides have heard the enter.
    EXPECT_EQ(stepAt(-1), (Lines{"Zone:enter:Mover", "Mover:enter:Zone", "Zone:stay:Mover", "Mover:stay:Zone"}));
    EXPECT_EQ(stepAt(0), (Lines{"Zone:stay:Mover", "Mover:stay:Zone"}));
    EXPECT_EQ(stepAt(1), (Lines{"Zone:stay:Mover", "Mover:stay:Zone"}));
    EXPECT_EQ(stepAt(3), (Lines{"Zone:exit:Mover", "Mover:exit:Zone"}));
    EXPECT_EQ(stepAt(4), Lines{});
}

TEST_F(TriggerScene, DisablingOrDestroyingASideEndsThePairAtOnce) {
    stepAt(0);
    log.clear();
    capsule->setEnabled(false);
    // Read straight from the log with no step in between: the exit comes from within setEnabled.
    EXPECT_EQ(log, (Lines{"Zone:exit:Mover", "Mover:exit:Zone"}));
    EXPECT_EQ(stepAt(0), Lines{});
    capsule->setEnabled(true);
    // Nothing has moved, yet the pair starts afresh with an enter, because disabling ended it.
    EXPECT_EQ(stepAt(0), (Lines{"Zone:enter:Mover", "Mover:enter:Zone", "Zone:stay:Mover", "Mover:stay:Zone"}));

    log.clear();
    s.scene().destroy(*mover);
    s.steps(1);  // the step still sees the pair; destruction runs at the end of the frame
    EXPECT_EQ(log, (Lines{"Zone:stay:Mover", "Mover:stay:Zone", "Zone:exit:Mover", "Mover:exit:Zone"}));
    log.clear();
    s.steps(2);
    EXPECT_EQ(log, Lines{});
}

TEST_F(TriggerScene, TriggerFlagChangesDoNotEnterAgain) {
    stepAt(0);
    capsule->setTrigger(true);  // trigger-trigger now
    EXPECT_EQ(stepAt(0), (Lines{"Zone:stay:Mover", "Mover:stay:Zone"}));
    capsule->setTrigger(false);
    EXPECT_EQ(stepAt(0.5f), (Lines{"Zone:stay:Mover", "Mover:stay:Zone"}));
    // A trigger meets bodies and triggers, not static colliders.
    mover->getComponent<RigidBody>()->setEnabled(false);
    // The mover still overlaps the zone at 0.5; losing its body alone ends the pair.
    EXPECT_EQ(stepAt(0.5f), (Lines{"Zone:exit:Mover", "Mover:exit:Zone"}));
}

// The trigger's underside hangs 1.75 below the body's centre (1 down plus half of 1.5). Were it
// solid, the body would rest at 1.75 rather than at 0.5, half its own height.
TEST(Triggers, TriggerOnAMovingBodyRidesWithItAndHoldsNothingUp) {
    PhysicsScene s;
    s.groundBox();
    RigidBody& body = s.dynamicBox({0, 3, 0}, Vec3(1), 10);
    GameObject& handle = s.create("Handle", &body.transform());
    handle.transform().setLocalPosition({0, -1, 0});
    auto& trigger = handle.addComponent<BoxCollider>();
    trigger.setSize(Vec3(1.5f));
    trigger.setTrigger(true);
    s.steps(150);
    // The body lands on its own box: the trigger hangs into the ground, unseen by contacts.
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(trigger.attachedRigidbody(), &body);
    EXPECT_NEAR(trigger.bounds().center().y, -0.5f, 0.03f);
}

// The 5 m fall takes about 1 s, some 50 of the 120 steps, which leaves plenty for stays. Exactly
// one begin also means that the ball does not bounce off and land anew.
TEST(Collisions, BeginReportsImpactVelocityOnBothSidesThenStays) {
    PhysicsScene s;
    GameObject& ground = s.groundBox();
    auto& groundLog = ground.addComponent<CollisionLog>();
    GameObject& ball = s.create("Ball");
    ball.transform().setPosition({0, 5.5f, 0});
    ball.addComponent<SphereCollider>().setRadius(0.5f);
    RigidBody& body = ball.addComponent<RigidBody>();
    auto& ballLog = ball.addComponent<CollisionLog>();
    s.steps(120);
    ASSERT_EQ(ballLog.begins.size(), 1u);
    ASSERT_EQ(groundLog.begins.size(), 1u);
    const Collision& c = ballLog.begins[0];
    // Fallen 5 m: about 9.9 m/s, give or take a step of gravity.
    EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2 * 9.81f * 5), 0.3f);
    // The other side is named from the listener's view: the ball hears of a ground without a body,
    // the ground hears of the ball's body. Velocity and normal flip sign likewise, the normal
    // pointing towards the listener.
    EXPECT_EQ(c.gameObject, &ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_GT(c.contacts[0].normal.y, 0.99f);
    const Collision& g = groundLog.begins[0];
    EXPECT_NEAR(g.relativeVelocity.y, -c.relativeVelocity.y, 1e-4f);
    EXPECT_EQ(g.rigidbody, &body);
    EXPECT_LT(g.contacts[0].normal.y, -0.99f);
    EXPECT_GT(ballLog.stays, 10);
}

TEST(Collisions, WheelContactsRaiseNoEvents) {
    PhysicsScene s;
    s.groundBox();
    Car car = s.car({0, 1, 0});
    auto& log = car.root->addComponent<CollisionLog>();
    s.steps(100);
    // Shows that the wheels did reach the ground, since a car still in the air would leave the log
    // empty too.
    EXPECT_TRUE(car.wheels[0]->isGrounded());
    EXPECT_TRUE(log.begins.empty());
    EXPECT_EQ(log.stays, 0);
}

}  // namespace
