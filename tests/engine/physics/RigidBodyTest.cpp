#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

TEST(RigidBody, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expected;  // m/s after one step of (10, 0, 0) on 2 kg
    };
    const Case cases[] = {{ForceMode::Force, 0.1f},
                          {ForceMode::Acceleration, 0.2f},
                          {ForceMode::Impulse, 5.0f},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PhysicsScene s;
        RigidBody& b = s.dynamicBox({0, 10, 0}, Vec3(1), 2);
        b.setUseGravity(false);
        s.steps(1);
        b.addForce({10, 0, 0}, c.mode);
        s.steps(1);
        EXPECT_NEAR(b.velocity().x, c.expected, 1e-4f);
        s.steps(1);  // forces last one step, impulses are not repeated
        EXPECT_NEAR(b.velocity().x, c.expected, 1e-4f);
    }
}

TEST(RigidBody, DragGravityAndTorque) {
    PhysicsScene s;
    s.physics.setGravity({0, -20, 0});
    RigidBody& falling = s.dynamicBox({0, 100, 0}, Vec3(1));
    RigidBody& dragged = s.dynamicBox({10, 100, 0}, Vec3(1));
    dragged.setUseGravity(false);
    dragged.setDrag(2);
    dragged.setVelocity({10, 0, 0});
    RigidBody& spun = s.dynamicBox({20, 100, 0}, Vec3(1), 6);
    spun.setUseGravity(false);
    spun.setAngularDrag(0);
    s.steps(1);
    spun.addTorque({0, 1, 0}, ForceMode::VelocityChange);
    s.steps(49);
    EXPECT_NEAR(falling.velocity().y, -20, 0.01f);
    EXPECT_NEAR(dragged.velocity().x, 10 / std::pow(1 + 2 * 0.02f, 50.0f), 1e-3f);
    EXPECT_NEAR(spun.angularVelocity().y, 1, 1e-4f);
    EXPECT_NEAR(glm::length(spun.angularVelocity()), 1, 1e-4f);
}

TEST(RigidBody, RotationFreezesHoldInTheBodysOwnFrame) {
    // Turned 90 degrees about y, the body's forward axis is world x.
    struct Case {
        uint32_t freeze;
        Vec3 torque;
        bool turns;
    };
    const Case cases[] = {{RigidbodyConstraints::FreezeRotationZ, {1, 0, 0}, false},
                          {RigidbodyConstraints::FreezeRotationZ, {0, 0, 1}, true},
                          {RigidbodyConstraints::FreezeRotationX, {0, 0, 1}, false},
                          {RigidbodyConstraints::FreezeRotation, {1, 1, 1}, false},
                          {RigidbodyConstraints::None, {1, 0, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeze);
        PhysicsScene s;
        RigidBody& b = s.dynamicBox({0, 10, 0}, {0.5f, 1, 2});
        b.transform().setRotation(math::euler(0, 90, 0));
        b.setUseGravity(false);
        b.setConstraints(c.freeze);
        for (int i = 0; i < 20; ++i) {
            b.addTorque(c.torque * 5.0f);
            s.steps(1);
        }
        EXPECT_EQ(glm::length(b.angularVelocity()) > 0.1f, c.turns);
        if (!c.turns) {
            EXPECT_NEAR(math::angle(b.transform().rotation(), math::euler(0, 90, 0)), 0, 0.01f);
        }
    }
}

TEST(RigidBody, WritingTheTransformMovesTheBodyAndKeepsItsVelocity) {
    PhysicsScene s;
    s.groundBox();
    RigidBody& b = s.dynamicBox({0, 0.5f, 0}, Vec3(1), 10);
    s.steps(5);
    b.setVelocity({2, 0, 0});
    b.transform().setPosition(b.transform().position() + Vec3(0, 1, 0));
    b.transform().setRotation(math::euler(0, 30, 0));
    EXPECT_NEAR(b.position().y, 0.5f, 0.01f);  // takes effect at the next step
    s.steps(1);
    EXPECT_GT(b.transform().position().y, 1.4f);
    EXPECT_NEAR(math::angle(b.rotation(), math::euler(0, 30, 0)), 0, 0.5f);
    EXPECT_NEAR(b.velocity().x, 2, 0.05f);
    s.steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);  // and falls back down
}

TEST(RigidBody, CollidersBelongToTheNearestBodyThroughHierarchyChanges) {
    PhysicsScene s;
    RigidBody& car = s.dynamicBox({0, 0, 0}, Vec3(1));
    car.setUseGravity(false);
    RigidBody& other = s.dynamicBox({10, 0, 0}, Vec3(1));
    other.setUseGravity(false);
    GameObject& seat = s.create("Seat", &car.transform());
    GameObject& rider = s.create("Rider", &seat.transform());
    auto& riderShape = rider.addComponent<CapsuleCollider>();
    EXPECT_EQ(riderShape.attachedRigidbody(), &car);
    // A body of its own takes the collider out of the car.
    RigidBody& riderBody = rider.addComponent<RigidBody>();
    EXPECT_EQ(riderShape.attachedRigidbody(), &riderBody);
    riderBody.setEnabled(false);
    EXPECT_EQ(riderShape.attachedRigidbody(), &car);
    rider.transform().setParent(&other.transform());
    s.steps(1);
    EXPECT_EQ(riderShape.attachedRigidbody(), &other);
    rider.transform().setParent(nullptr);
    s.steps(1);
    EXPECT_EQ(riderShape.attachedRigidbody(), nullptr);
    // Centre of mass follows the colliders until it is set.
    auto& extra = s.create("Extra", &car.transform()).addComponent<SphereCollider>();
    extra.transform().setLocalPosition({2, 0, 0});
    extra.setRadius(0.62f);  // about the box's volume
    s.steps(1);
    EXPECT_NEAR(car.centerOfMass().x, 1.0f, 0.05f);
    car.setCenterOfMass({0, -0.5f, 0});
    EXPECT_NEAR(glm::length(car.worldCenterOfMass() - car.transform().transformPoint({0, -0.5f, 0})), 0, 1e-4f);
}

TEST(RigidBody, KinematicChildRidesOnAMovingCarWithoutPushingIt) {
    auto drive = [](bool withDriver) {
        PhysicsScene s;
        s.groundBox();
        RigidBody& car = s.dynamicBox({0, 0.5f, 0}, {2, 1, 4}, 1000);
        if (withDriver) {
            GameObject& driver = s.create("PlayerController", &car.transform());
            driver.transform().setLocalPosition({0, 0.6f, 0});  // deep inside the car's box
            auto& capsule = driver.addComponent<CapsuleCollider>();
            capsule.setRadius(0.3f);
            capsule.setHeight(1.8f);
            driver.addComponent<RigidBody>().setKinematic(true);
        }
        s.steps(10);
        car.setVelocity({0, 0, 5});
        s.steps(50);
        return std::pair(car.transform().position(), withDriver ? car.transform().child(0)->position() : Vec3(0));
    };
    const auto [alone, unused] = drive(false);
    const auto [ridden, driverAt] = drive(true);
    EXPECT_NEAR(glm::length(alone - ridden), 0, 1e-3f);
    EXPECT_NEAR(glm::length(driverAt - (ridden + Vec3(0, 0.6f, 0))), 0, 1e-3f);
}

TEST(RigidBody, KinematicBodyPushesDynamicOnes) {
    PhysicsScene s;
    s.groundBox();
    RigidBody& pusher = s.dynamicBox({-2, 0.5f, 0}, Vec3(1), 1);
    pusher.setKinematic(true);
    RigidBody& crate = s.dynamicBox({0, 0.5f, 0}, Vec3(1), 1);
    for (int i = 0; i < 50; ++i) {
        pusher.movePosition(pusher.position() + Vec3(0.05f, 0, 0));
        s.steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 0.5f, 1e-3f);
    EXPECT_GT(crate.transform().position().x, 1.3f);
}

TEST(RigidBody, SleepsAtRestAndWakesWhenPushed) {
    PhysicsScene s;
    s.groundBox();
    RigidBody& b = s.dynamicBox({0, 0.5f, 0}, Vec3(1));
    s.steps(200);
    EXPECT_TRUE(b.isSleeping());
    b.addForce({0, 100, 0}, ForceMode::Impulse);
    EXPECT_FALSE(b.isSleeping());
    s.steps(1);
    EXPECT_GT(b.transform().position().y, 0.6f);
}

// A kinematic body with nothing to collide with (a ragdoll limb while its figure walks)
// stays out of the world while its object moves; it comes in where the object is then, and
// its colliders follow the object's moves before and after the body goes.
TEST(RigidBody, ABodyOutOfTheWorldComesInWhereItsObjectIsNow) {
    PhysicsScene s;
    GameObject& limb = s.create("Limb");
    auto& box = limb.addComponent<BoxCollider>();
    box.setSize(Vec3(1));
    box.setEnabled(false);
    RigidBody& body = limb.addComponent<RigidBody>();
    body.setKinematic(true);
    auto found = [&](const Vec3& at) {
        auto hit = s.physics.raycast(at + Vec3(0, 5, 0), {0, -1, 0}, 10, Layers::kAll);
        return hit && &hit->collider->gameObject() == &limb;
    };
    s.steps(1);
    for (const Vec3& at : {Vec3(10, 0, 0), Vec3(20, 0, 5)}) {
        limb.transform().setPosition(at);
        s.steps(1);
    }
    EXPECT_FALSE(found(Vec3(20, 0, 5)));
    box.setEnabled(true);
    EXPECT_TRUE(found(Vec3(20, 0, 5)));
    box.setEnabled(false);
    limb.transform().setPosition({30, 0, 0});
    s.steps(1);
    auto& ring = limb.addComponent<SphereCollider>();  // a trigger riding on it brings it in
    ring.setRadius(0.5f);
    ring.setTrigger(true);
    limb.transform().setPosition({35, 0, 0});
    EXPECT_EQ(s.physics.overlapSphere({35, 0, 0}, 0.1f, Layers::kAll).size(), 1u);
    box.setEnabled(true);
    EXPECT_TRUE(found(Vec3(35, 0, 0)));
    s.scene().destroy(body);
    s.steps(1);
    limb.transform().setPosition({40, 0, 0});
    EXPECT_TRUE(found(Vec3(40, 0, 0)));
    EXPECT_EQ(s.physics.overlapSphere({40, 0, 0}, 0.1f, Layers::kAll).size(), 2u);
    EXPECT_EQ(s.physics.overlapSphere({35, 0, 0}, 0.1f, Layers::kAll).size(), 0u);
}

// A ragdoll limb goes into the world when its figure falls (its collider on, the body
// dynamic) and out of it when the figure walks again: in the world the steps move it, out of
// it they leave it where the animation puts it.
TEST(RigidBody, ALimbComingIntoTheWorldFallsAndOutOfItStaysWherePut) {
    PhysicsScene s;
    GameObject& limb = s.create("Limb");
    limb.transform().setPosition({0, 10, 0});
    auto& box = limb.addComponent<BoxCollider>();
    box.setSize(Vec3(0.3f));
    box.setEnabled(false);
    RigidBody& body = limb.addComponent<RigidBody>();
    body.setKinematic(true);
    s.steps(2);
    for (const Vec3& put : {Vec3(0, 10, 0), Vec3(5, 20, 0), Vec3(-3, 15, 2)}) {
        SCOPED_TRACE(put.y);
        limb.transform().setPosition(put);
        s.steps(3);
        EXPECT_EQ(limb.transform().position(), put);  // out of the world
        box.setEnabled(true);
        body.setKinematic(false);
        s.steps(20);
        EXPECT_LT(limb.transform().position().y, put.y - 0.5f);  // in it, falling
        body.setKinematic(true);
        box.setEnabled(false);
        s.steps(1);
    }
}

TEST(RigidBody, InterpolationShowsPosesBetweenSteps) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        PhysicsScene s;
        RigidBody& b = s.dynamicBox({0, 0, 0}, Vec3(1));
        b.setUseGravity(false);
        b.setInterpolate(on);
        b.setVelocity({1, 0, 0});
        std::vector<float> xs;
        for (int i = 0; i < 8; ++i) {
            s.tw.step(1, 0.005f);  // four frames per physics step
            xs.push_back(b.transform().position().x);
        }
        int distinct = 1;
        for (size_t i = 1; i < xs.size(); ++i) distinct += xs[i] != xs[i - 1];
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
        EXPECT_EQ(distinct > 3, on);
        // The physics pose is the stepped one either way.
        EXPECT_NEAR(b.position().x, 0.02f * 2, 1e-4f);
    }
}

}  // namespace

// A figure that game code turns every frame, far from the origin, with colliders on its own
// object and on a child, is the same body all along: its shape is not built again (which would
// drop its contacts and joints) just because its colliders' frames, worked out from world
// poses, round differently each time.
TEST(RigidBody, TurningABodyByCodeDoesNotBuildItAgain) {
    for (const Vec3 at : {Vec3(0, 1, 0), Vec3(1500, 1, -1200)}) {
        SCOPED_TRACE(at.x);
        PhysicsScene s;
        RigidBody& figure = s.dynamicBox(at, Vec3(0.5f), 70);
        figure.setUseGravity(false);
        GameObject& arm = s.create("Arm", &figure.transform());
        arm.transform().setLocalPosition({0.4f, 0.3f, 0.1f});
        arm.transform().setLocalRotation(glm::angleAxis(0.3f, Vec3(0, 0, 1)));
        arm.addComponent<BoxCollider>().setSize({0.6f, 0.1f, 0.1f});
        s.steps(1);
        auto shapeOf = [&] {
            const btCollisionObjectArray& all = s.physics.impl().dynamics().getCollisionObjectArray();
            for (int i = 0; i < all.size(); ++i)
                if (const btRigidBody* b = btRigidBody::upcast(all[i]))
                    if (static_cast<const physics_detail::BodyRec*>(b->getUserPointer())->comp == &figure)
                        return b->getCollisionShape();
            return static_cast<const btCollisionShape*>(nullptr);
        };
        const btCollisionShape* built = shapeOf();
        ASSERT_NE(built, nullptr);
        for (int i = 1; i <= 120; ++i) {
            figure.transform().setRotation(glm::angleAxis(0.05f * float(i), Vec3(0, 1, 0)));
            s.steps(1);
            ASSERT_EQ(shapeOf(), built) << "built again at frame " << i;
        }
        // Moving the child within the figure still does.
        arm.transform().setLocalPosition({0.45f, 0.3f, 0.1f});
        s.steps(1);
        EXPECT_NE(shapeOf(), built);
    }
}
