#include <gtest/gtest.h>

#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

// A torso with an upper arm (shoulder: cone-twist) and a forearm (elbow: hinge) laid out
// sideways, each limb a child of the one before, as a skeleton is.
struct Ragdoll {
    RigidBody* torso;
    RigidBody* upper;
    RigidBody* fore;
    Vec3 shoulderInTorso, elbowInUpper;
};

// Adds an arm to the torso, reaching out to the right (side 1) or to the left (side -1)
// from `height` above the torso's centre.
Ragdoll addArm(PhysicsScene& s, RigidBody& torso, float side = 1, float height = 0.2f) {
    Ragdoll r;
    r.torso = &torso;
    GameObject& upper = s.create("UpperArm", &torso.transform());
    upper.transform().setLocalPosition({0.45f * side, height, 0});
    upper.addComponent<BoxCollider>().setSize({0.4f, 0.1f, 0.1f});
    r.upper = &upper.addComponent<RigidBody>();
    r.upper->setMass(3);
    auto& shoulder = upper.addComponent<ConeTwistJoint>();
    shoulder.setAnchor({-0.22f * side, 0, 0});
    shoulder.setAxis({side, 0, 0});
    shoulder.setLimits(60, 60, 20);
    shoulder.setConnectedBody(&torso);
    GameObject& fore = s.create("ForeArm", &upper.transform());
    fore.transform().setLocalPosition({0.42f * side, 0, 0});
    fore.addComponent<BoxCollider>().setSize({0.4f, 0.08f, 0.08f});
    r.fore = &fore.addComponent<RigidBody>();
    r.fore->setMass(2);
    auto& elbow = fore.addComponent<HingeJoint>();
    elbow.setAnchor({-0.21f * side, 0, 0});
    elbow.setAxis({0, 0, 1});
    elbow.setLimits(-120, 0);
    elbow.setUseLimits(true);
    elbow.setConnectedBody(r.upper);
    r.shoulderInTorso = torso.transform().inverseTransformPoint(upper.transform().transformPoint({-0.22f * side, 0, 0}));
    r.elbowInUpper = upper.transform().inverseTransformPoint(fore.transform().transformPoint({-0.21f * side, 0, 0}));
    return r;
}

Ragdoll makeRagdoll(PhysicsScene& s) {
    Ragdoll r = addArm(s, s.dynamicBox({0, 3, 0}, {0.4f, 0.6f, 0.2f}, 30));
    for (RigidBody* b : {r.torso, r.upper, r.fore}) b->setKinematic(true);
    return r;
}

TEST(Joints, RagdollHoldsWhileKinematicAndFallsLooseButJoined) {
    PhysicsScene s;
    s.groundBox();
    Ragdoll r = makeRagdoll(s);
    const Vec3 forearmAt = r.fore->transform().position();
    s.steps(30);
    EXPECT_NEAR(glm::length(r.fore->transform().position() - forearmAt), 0, 1e-5f);

    for (RigidBody* b : {r.torso, r.upper, r.fore}) b->setKinematic(false);
    r.torso->addForce({0, 0, 20}, ForceMode::Impulse);  // a shove, so it does not fall straight
    s.steps(200);
    const Transform& torso = r.torso->transform();
    const Transform& upper = r.upper->transform();
    const Transform& fore = r.fore->transform();
    EXPECT_LT(torso.position().y, 0.5f);
    EXPECT_LT(fore.position().y, 0.5f);
    // The joints keep their anchors together.
    EXPECT_LT(glm::length(torso.transformPoint(r.shoulderInTorso) - upper.transformPoint({-0.22f, 0, 0})), 0.03f);
    EXPECT_LT(glm::length(upper.transformPoint(r.elbowInUpper) - fore.transformPoint({-0.21f, 0, 0})), 0.03f);
    // The elbow turns (mostly) about its own axis only; the solver gives a little.
    EXPECT_LT(math::angle(upper.transformDirection({0, 0, 1}), fore.transformDirection({0, 0, 1})), 10.0f);
    for (RigidBody* b : {r.torso, r.upper, r.fore}) EXPECT_TRUE(math::isFinite(b->transform().position()));
}

// A torso with four arms (eight joints) shoved over, its body switched off and on again
// while it falls, which takes every joint out and makes it again. Built in two worlds,
// whose heaps lie at different addresses, it falls to the last bit the same way.
TEST(Joints, TheSameRagdollFallsTheSameWayInEveryWorld) {
    auto fall = [] {
        PhysicsScene s;
        s.groundBox();
        RigidBody& torso = s.dynamicBox({0, 3, 0}, {0.4f, 0.6f, 0.2f}, 30);
        for (float side : {1.0f, -1.0f})
            for (float height : {0.2f, -0.2f}) addArm(s, torso, side, height);
        s.steps(1);
        torso.addForce({0, 0, 20}, ForceMode::Impulse);
        s.steps(30);
        torso.setEnabled(false);
        s.steps(1);
        torso.setEnabled(true);
        s.steps(120);
        return s.scene().stateHash();
    };
    const uint64_t first = fall();
    EXPECT_EQ(first, fall());
}

// A joint told its connected body after it was switched on, while that body (kinematic,
// without colliders) stays out of the library's world: the joint cannot be made and the
// box falls. Once the body gets a collider and comes in, the joint is made and holds the
// box's anchor where it is then.
TEST(Joints, AJointNamingABodyOutOfTheWorldIsMadeWhenTheBodyComesIn) {
    PhysicsScene s;
    GameObject& hook = s.create("Hook");
    hook.transform().setPosition({0, 5, 0});
    RigidBody& hookBody = hook.addComponent<RigidBody>();
    hookBody.setKinematic(true);
    RigidBody& box = s.dynamicBox({0.5f, 5, 0}, {0.4f, 0.4f, 0.4f}, 2);
    auto& joint = box.gameObject().addComponent<ConeTwistJoint>();
    joint.setAnchor({-0.5f, 0, 0});
    joint.setAxis({1, 0, 0});
    s.steps(1);
    joint.setConnectedBody(&hookBody);
    s.steps(10);
    const Vec3 anchorWhenMade = box.transform().transformPoint({-0.5f, 0, 0});
    EXPECT_LT(anchorWhenMade.y, 4.9f);  // fell, held by nothing
    hook.addComponent<BoxCollider>().setSize({0.1f, 0.1f, 0.1f});
    s.steps(60);
    EXPECT_LT(glm::length(box.transform().transformPoint({-0.5f, 0, 0}) - anchorWhenMade), 0.05f);
}

}  // namespace
