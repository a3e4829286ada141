/*
 * Checks ray casts, line casts, sphere casts, sphere overlaps and collider bounds against small
 * scenes whose distances can be worked out by hand. The first group shares a fixture with a fixed
 * row of targets; the later tests each build their own scene. Many tests change an object and
 * query again with no step between, because a query has to reflect the scene as it stands and not
 * as the last step saw it. Others step first, to check the poses that the simulation itself wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

// Non-finite inputs for the ray table: a NaN must yield no hit, while an infinite length is a
// valid way to ask for an unlimited ray.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Ground at y = 0, and along +z at height 1: a box on layer 8 (z 4.5..5.5), a trigger
// sphere (z 9.5..10.5) and a box on "Ignore Raycast" (z 14.5..15.5).
class QueryScene : public ::testing::Test {
protected:
    // Nothing is stepped here, so tests that query at once also rely on new colliders being found
    // without a step. The targets sit at height 1 with half extents of 0.5, which leaves a gap
    // above the ground for level rays.
    QueryScene() {
        s.groundBox();
        GameObject& layered = s.staticBox({0, 1, 5}, Vec3(1));
        layered.setName("Layer8Box");
        layered.setLayer(8);
        GameObject& trigger = s.create("TriggerSphere");
        trigger.transform().setPosition({0, 1, 10});
        auto& sphere = trigger.addComponent<SphereCollider>();
        sphere.setRadius(0.5f);
        sphere.setTrigger(true);
        GameObject& ignored = s.staticBox({0, 1, 15}, Vec3(1));
        ignored.setName("IgnoredBox");
        // Layer 2 is left out of the default ray cast mask, so this box shows up only in queries
        // that pass a wider mask.
        ignored.setLayer(2);
    }
    // Turns a miss into the text "none", so hits and misses can be compared in the same way and a
    // failure prints what was struck instead.
    static std::string name(const std::optional<RaycastHit>& hit) {
        return hit ? hit->gameObject->name() : std::string("none");
    }
    PhysicsScene s;
};

// Runs every case against the same unchanged scene. Masking out the nearer targets one by one
// makes the same ray along z reach the next one, which shows that filtered colliders do not block
// what lies behind them.
TEST_F(QueryScene, RayCastsPickTheNearestAllowedCollider) {
    const uint32_t noLayer8 = Layers::defaultRaycastMask() & ~(1u << 8);
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float length;
        uint32_t mask;
        QueryTriggers triggers;
        const char* expected;
        float distance;
    };
    // Distances are in world units from the origin to the near face. The ray along z meets the box
    // at 5 - 0.5 = 4.5, so a length of 4.4 falls short. The direction of length 5 must still
    // report 10, not 2, and a start inside a collider reports the next one: from z = 5 to the
    // trigger's near side at 9.5 is 4.5.
    const Case cases[] = {
        {"down onto the ground", {3, 10, 0}, {0, -1, 0}, kInf, Layers::defaultRaycastMask(), QueryTriggers::Collide, "Ground", 10},
        {"direction need not be unit", {3, 10, 0}, {0, -5, 0}, 20, Layers::defaultRaycastMask(), QueryTriggers::Collide, "Ground", 10},
        {"the first box along z", {0, 1, 0}, {0, 0, 1}, kInf, Layers::defaultRaycastMask(), QueryTriggers::Collide, "Layer8Box", 4.5f},
        {"layer 8 masked: the trigger", {0, 1, 0}, {0, 0, 1}, kInf, noLayer8, QueryTriggers::Collide, "TriggerSphere", 9.5f},
        {"triggers ignored: Ignore Raycast is not in the default mask", {0, 1, 0}, {0, 0, 1}, kInf, noLayer8, QueryTriggers::Ignore, "none", 0},
        {"all layers but 8, no triggers", {0, 1, 0}, {0, 0, 1}, kInf, Layers::kAll & ~(1u << 8), QueryTriggers::Ignore, "IgnoredBox", 14.5f},
        {"too short", {0, 1, 0}, {0, 0, 1}, 4.4f, Layers::defaultRaycastMask(), QueryTriggers::Collide, "none", 0},
        {"unlimited reaches far", {0, 1, -40000}, {0, 0, 1}, kInf, Layers::defaultRaycastMask(), QueryTriggers::Collide, "Layer8Box", 40004.5f},
        {"negative length finds nothing", {0, 1, 0}, {0, 0, 1}, -5, Layers::defaultRaycastMask(), QueryTriggers::Collide, "none", 0},
        {"NaN length finds nothing", {0, 1, 0}, {0, 0, 1}, kNaN, Layers::defaultRaycastMask(), QueryTriggers::Collide, "none", 0},
        {"zero direction finds nothing", {0, 1, 0}, {0, 0, 0}, 10, Layers::defaultRaycastMask(), QueryTriggers::Collide, "none", 0},
        {"NaN origin finds nothing", {kNaN, 1, 0}, {0, 0, 1}, 10, Layers::defaultRaycastMask(), QueryTriggers::Collide, "none", 0},
        {"starting inside the box skips it", {0, 1, 5}, {0, 0, 1}, kInf, Layers::defaultRaycastMask(), QueryTriggers::Collide, "TriggerSphere", 4.5f},
        {"starting inside the trigger skips it", {0, 1, 10}, {0, 0, 1}, kInf, Layers::kAll, QueryTriggers::Collide, "IgnoredBox", 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = s.physics.raycast(c.origin, c.direction, c.length, c.mask, c.triggers);
        EXPECT_EQ(name(hit), c.expected);
        if (hit) {
            // The tolerance grows with distance because floats get coarser: near 40000
            // neighbouring values lie about 0.004 apart, already more than the base 0.002. The far
            // case is therefore allowed about 0.8, and those up to 100 keep 0.002.
            EXPECT_NEAR(hit->distance, c.distance, 2e-3f * std::max(1.0f, c.distance / 100));
            EXPECT_EQ(hit->isTrigger, std::string(c.expected) == "TriggerSphere");
            EXPECT_NEAR(glm::length(hit->normal), 1, 1e-4f);
        }
    }
}

// Covers the swept sphere and the segment between two points, including inputs that must find
// nothing.
TEST_F(QueryScene, SphereCastAndLineCast) {
    auto cast = s.physics.sphereCast({0, 1, 0}, 0.5f, {0, 0, 1});
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->gameObject->name(), "Layer8Box");
    // The distance is how far the sphere's centre travels, not where the contact lies: the box
    // face is at 4.5 and the radius takes off 0.5.
    EXPECT_NEAR(cast->distance, 4.0f, 1e-2f);
    EXPECT_NEAR(cast->normal.z, -1, 1e-3f);
    // Starting inside (touching the box) the cast skips that box.
    EXPECT_EQ(name(s.physics.sphereCast({0, 1, 5.6f}, 0.5f, {0, 0, 1})), "TriggerSphere");
    // A radius of zero does not turn the cast into a ray. It finds nothing, although a ray along
    // this path would meet the box.
    EXPECT_EQ(name(s.physics.sphereCast({0, 1, 0}, 0, {0, 0, 1})), "none");
    EXPECT_EQ(name(s.physics.sphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, -1)), "none");

    // The segment runs backwards along z from 12, so it meets the far side of the trigger at 10.5
    // after 1.5 units, with a normal towards +z. The default arguments let it report triggers.
    auto line = s.physics.linecast({0, 1, 12}, {0, 1, 0});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->gameObject->name(), "TriggerSphere");
    EXPECT_NEAR(line->distance, 1.5f, 1e-3f);
    EXPECT_NEAR(line->normal.z, 1, 1e-3f);
    // This segment ends at z = 11, half a unit short of the trigger.
    EXPECT_EQ(name(s.physics.linecast({0, 1, 12}, {0, 1, 11})), "none");
}

// Compares the complete set of colliders found, so an extra or a repeated entry fails as surely as
// a missing one.
TEST_F(QueryScene, OverlapSphereHonoursMaskAndTriggers) {
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().name());
        // Sorting keeps the checks independent of the order in which the query returns its
        // colliders.
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // From z = 7.5 the box's face at 5.5 and the trigger's side at 9.5 are both 2.0 away and the
    // ground is 1.0 below, so a radius of 2.1 just reaches all three.
    EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 7.5f}, 2.1f)), (V{"Ground", "Layer8Box", "TriggerSphere"}));
    EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 7.5f}, 2.1f, Layers::defaultRaycastMask(), QueryTriggers::Ignore)),
              (V{"Ground", "Layer8Box"}));
    EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 7.5f}, 2.1f, 1u << 8)), (V{"Layer8Box"}));
    // Raised to 2.5, the sphere misses everything: the ground is 2.5 away, the box's nearest edge
    // about 2.24 and the trigger about 2.42, all beyond 1.9.
    EXPECT_EQ(names(s.physics.overlapSphere({0, 2.5f, 7.5f}, 1.9f)), (V{}));
    EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 15}, 0.1f)), (V{}));  // Ignore Raycast
    EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 15}, 0.1f, Layers::kAll)), (V{"IgnoredBox"}));
    EXPECT_EQ(names(s.physics.overlapSphere({0, 0.2f, 30}, 0.3f)), (V{"Ground"}));
    EXPECT_EQ(names(s.physics.overlapSphere({0, 1, 7.5f}, 0)), (V{}));
}

// The step comes first so that the objects are added to a world that has already run. No step
// follows, so the queries alone have to pick them up.
TEST_F(QueryScene, QueriesSeeWhatWasMadeThisFrame) {
    s.steps(1);
    GameObject& fresh = s.staticBox({20, 1, 0}, Vec3(1));
    fresh.setName("Fresh");
    EXPECT_EQ(name(s.physics.raycast({0, 1, 0}, {1, 0, 0})), "Fresh");
    RigidBody& body = s.dynamicBox({-20, 1, 0}, Vec3(1));
    body.gameObject().setName("FreshBody");
    auto hit = s.physics.raycast({0, 1, 0}, {-1, 0, 0});
    ASSERT_TRUE(hit);
    // Comparing the address proves that the hit leads back to this very body, not merely to an
    // object with the right name.
    EXPECT_EQ(hit->rigidbody, &body);
    EXPECT_EQ(s.physics.overlapSphere({-20, 1, 0}, 0.2f).size(), 1u);
    // From a component, with the short form.
    EXPECT_EQ(name(Physics::raycast(body, {0, 1, 0}, {1, 0, 0})), "Fresh");
}

// Moves one collider without a body and one with a body through their transforms, since both kinds
// must be found at the new place.
TEST_F(QueryScene, QueriesSeeWhatWasMovedThisFrame) {
    GameObject& wall = s.staticBox({20, 1, 0}, Vec3(1));
    wall.setName("Wall");
    RigidBody& crate = s.dynamicBox({-20, 1, 0}, Vec3(1));
    crate.gameObject().setName("Crate");
    s.steps(2);
    // Moved by game code after the last step: the next query already finds them there.
    wall.transform().setPosition({30, 1, 0});
    crate.transform().setPosition({-30, 1, 0});
    auto right = s.physics.raycast({0, 1, 0}, {1, 0, 0});
    ASSERT_TRUE(right);
    // The wall's centre is now at x = 30 and its near face half a unit closer. The old place would
    // have given 19.5.
    EXPECT_NEAR(right->distance, 29.5f, 1e-3f);
    auto left = s.physics.raycast({0, 1, 0}, {-1, 0, 0});
    ASSERT_TRUE(left);
    EXPECT_EQ(left->rigidbody, &crate);
    EXPECT_NEAR(left->distance, 29.5f, 0.05f);
}

// A step leaves the moving body's own pose freshly written and its children's stale. A
// move made right after it, below the body or above it, must still reach the physics.
TEST(Queries, QueriesSeeMovesMadeAroundAMovingBodyRightAfterAStep) {
    struct Case {
        const char* what;
        bool moveGroup;  // else the body's child collider
    };
    // Each case builds its own scene, so the first move cannot influence the second.
    for (const Case& c : {Case{"the child collider", false}, Case{"the group holding the body", true}}) {
        SCOPED_TRACE(c.what);
        PhysicsScene s;
        GameObject& group = s.create("Group");
        GameObject& car = s.create("Car", &group.transform());
        car.transform().setPosition({0, 10, 0});
        car.addComponent<BoxCollider>().setSize(Vec3(1));
        RigidBody& body = car.addComponent<RigidBody>();
        // Without gravity the velocity set below is the only motion: 1 unit per second over three
        // steps of 0.02 s shifts the car 0.06 along z.
        body.setUseGravity(false);
        GameObject& door = s.create("Door", &car.transform());
        door.addComponent<BoxCollider>().setSize(Vec3(1));
        door.transform().setLocalPosition({0, 0, 2});
        s.steps(2);
        body.setVelocity({0, 0, 1});
        s.steps(3);  // the last step wrote the body's pose
        if (c.moveGroup)
            group.transform().setPosition({0, -20, 0});
        else
            door.transform().setLocalPosition({0, 0, 40});
        // Read after the move, so it holds the world position that the ray has to confirm.
        // Lowering the group by 20 takes the door from height 10 to -10.
        const Vec3 doorAt = door.transform().position();
        auto hit = s.physics.raycast(doorAt + Vec3(0, 5, 0), {0, -1, 0}, 10);
        ASSERT_TRUE(hit);
        // The car carries a box of its own, so the check asks for the door's collider and not just
        // for any part of the body.
        EXPECT_EQ(&hit->collider->gameObject(), &door);
        EXPECT_NEAR(hit->point.y, doorAt.y + 0.5f, 1e-3f);
    }
}

// Several physics components on one object, enabled in another order than they were
// added, one of them removed on the way: after each move of the object every remaining
// one answers at its new place and the removed one nowhere.
TEST(Queries, EveryColliderOfAMovedObjectFollowsIt) {
    PhysicsScene s;
    GameObject& post = s.create("Post");
    auto& box = post.addComponent<BoxCollider>();
    box.setSize(Vec3(1));
    // Disabling the box until the others exist makes the order of enabling sphere, capsule, box,
    // while the order of adding stays box, sphere, capsule.
    box.setEnabled(false);
    auto& sphere = post.addComponent<SphereCollider>();
    sphere.setRadius(0.5f);
    sphere.setTrigger(true);
    auto& capsule = post.addComponent<CapsuleCollider>();
    capsule.setRadius(0.25f);
    capsule.setHeight(3);
    box.setEnabled(true);
    s.steps(1);
    // Lists the types of the colliders at a point. The tiny radius keeps the probe local, and the
    // full mask rules out the layer as a reason for a miss.
    auto found = [&](const Vec3& at) {
        std::vector<std::string> kinds;
        for (Collider* c : s.physics.overlapSphere(at, 0.05f, Layers::kAll)) kinds.push_back(c->typeName());
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    using V = std::vector<std::string>;
    // The capsule of height 3 reaches 1.5 above the centre, while box and sphere end at 0.5, so a
    // probe at 1.3 tells it apart from them.
    const Vec3 top(0, 1.3f, 0);  // inside the capsule only
    // The two moves follow each other without a step, so the second one starts from a place the
    // simulation has never stepped with.
    for (const Vec3& at : {Vec3(10, 0, 0), Vec3(10, 0, 30)}) {
        post.transform().setPosition(at);
        EXPECT_EQ(found(at), (V{"BoxCollider", "CapsuleCollider", "SphereCollider"}));
        EXPECT_EQ(found(at + top), (V{"CapsuleCollider"}));
        EXPECT_EQ(found(Vec3(0)), (V{}));
    }
    // Only the sphere component goes; the post stays. It was the second of the three added, so the
    // colliders on either side of it must still follow the next move.
    s.scene().destroy(sphere);
    s.steps(1);
    post.transform().setPosition({-10, 0, 0});
    EXPECT_EQ(found(Vec3(-10, 0, 0)), (V{"BoxCollider", "CapsuleCollider"}));
    EXPECT_EQ(found(Vec3(10, 0, 30)), (V{}));
    // Disabling and moving happen together with no step between. The box must drop out of the
    // answers at once while the capsule still follows.
    box.setEnabled(false);
    post.transform().setPosition({-20, 0, 0});
    EXPECT_EQ(found(Vec3(-20, 0, 0)), (V{"CapsuleCollider"}));
}

// Checks the hit details that a mesh adds, and that rays, sphere casts and overlaps all work
// against a surface without thickness.
TEST(Queries, MeshGroundReportsTriangleAndUpwardNormal) {
    PhysicsScene s;
    // Cells are 10 wide with vertices at multiples of 10, so the point (1.3, 2.7) used below lies
    // inside one triangle, clear of its edges and of the diagonal.
    s.groundMesh(10, 100);
    auto down = s.physics.raycast({1.3f, 5, 2.7f}, {0, -1, 0});
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->distance, 5, 1e-3f);
    EXPECT_NEAR(down->normal.y, 1, 1e-4f);
    // A valid index is zero or more. Which triangle it is stays open, so the test does not depend
    // on how the mesh orders them.
    EXPECT_GE(down->triangleIndex, 0);
    EXPECT_EQ(down->rigidbody, nullptr);
    // From below, the mesh still answers, its normal facing the ray.
    auto up = s.physics.raycast({1.3f, -5, 2.7f}, {0, 1, 0});
    ASSERT_TRUE(up);
    EXPECT_NEAR(up->normal.y, -1, 1e-4f);
    EXPECT_TRUE(s.physics.sphereCast({1.3f, 5, 2.7f}, 0.5f, {0, -1, 0}).has_value());
    // The surface is at y = 0, so a radius of 0.5 touches it from a height of 0.4 but not from
    // 0.6.
    EXPECT_EQ(s.physics.overlapSphere({1.3f, 0.4f, 2.7f}, 0.5f).size(), 1u);
    EXPECT_EQ(s.physics.overlapSphere({1.3f, 0.6f, 2.7f}, 0.5f).size(), 0u);
}

// A sphere cast passes through what it starts in (the ground it rests on, one part of a
// body) and still meets everything else on its way, that body's other parts included.
TEST(Queries, SphereCastsSkipOnlyWhatTheyStartIn) {
    PhysicsScene s;
    s.groundMesh(10, 100).setName("GroundMesh");
    s.staticBox({0, 3.5f, 0}, Vec3(4, 1, 4)).setName("Roof");
    GameObject& cart = s.create("Cart");
    cart.transform().setPosition({20, 1, 0});
    // A kinematic body is not pulled down by gravity, so the step below leaves the cart at height
    // 1 where the cases expect it.
    cart.addComponent<RigidBody>().setKinematic(true);
    GameObject& front = s.create("Front", &cart.transform());
    front.addComponent<BoxCollider>().setSize(Vec3(1));
    GameObject& back = s.create("Back", &cart.transform());
    back.transform().setLocalPosition({0, 0, -3});
    back.addComponent<BoxCollider>().setSize(Vec3(1));
    s.steps(1);
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float radius, length;
        const char* expected;
        float distance;
    };
    // Each distance is the gap to the target's face less the radius. The roof's underside is at 3,
    // so from 0.25 the centre travels 3 - 0.25 - 0.25 = 2.5. The back part's face is at z = -2.5,
    // which gives 2.5 - 0.25 = 2.25 from the cart's centre.
    const Case cases[] = {
        {"resting on the mesh, up to the roof", {0, 0.25f, 0}, {0, 1, 0}, 0.25f, 5, "Roof", 2.5f},
        {"resting on the mesh, down through it", {0, 0.25f, 0}, {0, -1, 0}, 0.25f, 5, "none", 0},
        {"just above the mesh, down onto it", {0, 0.3f, 0}, {0, -1, 0}, 0.25f, 5, "GroundMesh", 0.05f},
        {"inside the front part, back to the other", {20, 1, 0}, {0, 0, -1}, 0.25f, 5, "Back", 2.25f},
        {"touching the back part, on out of it", {20, 1, -2.25f}, {0, 0, -1}, 0.25f, 5, "none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = s.physics.sphereCast(c.origin, c.radius, c.direction, c.length, Layers::kAll);
        EXPECT_EQ(hit ? hit->gameObject->name() : std::string("none"), c.expected);
        if (hit) {
            EXPECT_NEAR(hit->distance, c.distance, 0.02f);
        }
    }
}

// Rays find a body where the steps left it, falling or at rest on the ground.
TEST(Queries, RaysFindABodyWhereTheStepsLeftIt) {
    PhysicsScene s;
    s.groundBox();
    RigidBody& crate = s.dynamicBox({0, 20, 0}, Vec3(1));
    s.steps(1);
    // The counts add up, because the same crate is carried on from the falling check to the
    // resting one.
    for (int frames : {40, 300}) {  // about 15 m down, then long at rest
        s.steps(frames);
        const Vec3 at = crate.transform().position();
        SCOPED_TRACE(testing::Message() << "after " << frames << " more frames, at height " << at.y);
        // The crate's top is 0.5 above its centre, so this ray at 0.45 must hit and the one at
        // 0.55 must miss. The pair pins the top to within 0.05: once the crate falls faster than
        // 2.5 units per second, a pose one step old would be further off than that, and the upper
        // ray would strike it.
        auto hit = s.physics.raycast(at + Vec3(-5, 0.45f, 0), {1, 0, 0}, 10);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->rigidbody, &crate);
        EXPECT_FALSE(s.physics.raycast(at + Vec3(-5, 0.55f, 0), {1, 0, 0}, 10).has_value());
    }
    // At rest on ground whose top is at 0, the centre of a unit box sits at 0.5.
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
}

// A trigger answers the queries that name its layer, also after its layer changed.
TEST(Queries, ATriggerAnswersForTheLayerItIsOnNow) {
    PhysicsScene s;
    GameObject& gate = s.create("Gate");
    gate.transform().setPosition({0, 0, 5});
    auto& sphere = gate.addComponent<SphereCollider>();
    sphere.setRadius(1);
    sphere.setTrigger(true);
    s.steps(1);
    // Asks for exactly one layer, so a hit proves that the trigger is filed under that layer and
    // no other.
    auto hits = [&](int layer) {
        return s.physics.raycast({0, 0, 0}, {0, 0, 1}, 10, 1u << layer, QueryTriggers::Collide).has_value();
    };
    EXPECT_TRUE(hits(0));
    EXPECT_FALSE(hits(9));
    // Queried straight away, with no step after the change. Both layers are checked, since the
    // trigger must leave the old one as well as join the new one.
    gate.setLayer(9);
    EXPECT_FALSE(hits(0));
    EXPECT_TRUE(hits(9));
    // A matching layer is not enough: the trigger setting still filters it out.
    EXPECT_FALSE(s.physics.raycast({0, 0, 0}, {0, 0, 1}, 10, 1u << 9, QueryTriggers::Ignore).has_value());
    s.steps(1);
    // The change back comes after a step, so a layer taken up by the simulation can be replaced
    // just as well.
    gate.setLayer(0);
    EXPECT_TRUE(hits(0));
    EXPECT_FALSE(hits(9));
}

// Reads the bounds directly after each change, without any step, so they have to be worked out
// from the current shape and transform.
TEST(Queries, BoundsFollowShapeScaleAndRuntimeChanges) {
    PhysicsScene s;
    GameObject& o = s.create("Capsule");
    o.transform().setPosition({1, 2, 3});
    o.transform().setLocalScale({2, 1, 2});
    auto& cap = o.addComponent<CapsuleCollider>();
    cap.setRadius(0.5f);
    cap.setHeight(2);
    Bounds b = cap.bounds();
    EXPECT_NEAR(b.size().x, 2, 1e-3f);  // radius 0.5 scaled by 2
    // Height runs along y, where the scale is 1, so 2 stays 2 and the wider x and z scales do not
    // lengthen the capsule.
    EXPECT_NEAR(b.size().y, 2, 1e-3f);
    EXPECT_NEAR(b.center().y, 2, 1e-3f);
    cap.setHeight(4);
    cap.setDirection(CapsuleCollider::Direction::Z);
    b = cap.bounds();
    EXPECT_NEAR(b.size().z, 8, 1e-3f);  // along z the object is scaled by 2
    // Along z, the height of 4 doubles to 8. Across it the object is scaled by 2 in x and 1 in y,
    // and the radius takes the larger: 2 * 0.5 * 2 = 2, even along y.
    EXPECT_NEAR(b.size().y, 2, 1e-3f);
}

// A walker's capsule on its body's own object, moved by game code every frame (as the
// navigation moves a pedestrian) and now and then scaled: rays find it where it is, as big
// as it is, whether they come in the same frame as the move or after a step.
TEST(Queries, ABodysOwnColliderFollowsItsObjectsMovesAndScale) {
    PhysicsScene s;
    GameObject& walker = s.create("Walker");
    walker.transform().setPosition({0, 1, 0});
    auto& body = walker.addComponent<RigidBody>();
    // With gravity off and no velocity set, a step does not carry the walker away from where the
    // case put it.
    body.setUseGravity(false);
    body.setConstraints(RigidbodyConstraints::FreezeRotation);
    auto& capsule = walker.addComponent<CapsuleCollider>();
    capsule.setRadius(0.3f);
    capsule.setHeight(1.8f);
    s.steps(1);
    struct Case {
        const char* what;
        Vec3 position;
        float scale;
        bool step;  // a step between the move and the ray
    };
    // The cases build on one another: the same walker keeps its state, so a change of scale alone,
    // a move alone and both together are each tried after earlier changes.
    const Case cases[] = {
        {"moved", {2, 1, 0}, 1, false},
        {"moved again, then a step", {3, 1, 1}, 1, true},
        {"grown where it stands", {3, 1, 1}, 2, false},
        {"moved while grown", {1, 1, -2}, 2, true},
        {"shrunk and moved", {4, 1, 0}, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        walker.transform().setPosition(c.position);
        walker.transform().setLocalScale(Vec3(c.scale));
        if (c.step) s.steps(1);
        // Read after the optional step, so the ray is aimed at the walker's present height and
        // depth.
        const Vec3 at = walker.transform().position();
        const auto hit = s.physics.raycast({at.x - 10, at.y, at.z}, {1, 0, 0}, 20);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->gameObject, &walker);
        // The ray comes from the -x side at the capsule's middle and meets it one scaled radius
        // before the centre: at x = 3 with scale 2 that is 3 - 0.6 = 2.4.
        EXPECT_NEAR(hit->point.x, at.x - 0.3f * c.scale, 1e-3f);
    }
}

}  // namespace
