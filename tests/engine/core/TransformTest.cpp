#include <gtest/gtest.h>

#include "tests/fixtures/Expect.h"

#include "engine/core/Layers.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::expectNear;
using testing_support::TestWorld;

namespace {


TEST(TransformTest, ParentingKeepsOrResetsTheWorldPose) {
    TestWorld tw;
    GameObject& parent = tw.create("parent");
    parent.transform().setPositionAndRotation({10, 0, 0}, math::euler(0, 90, 0));
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& a = tw.create("a");
    a.transform().setPosition({10, 0, 5});
    a.transform().setParent(&parent.transform(), true);
    expectNear(a.transform().position(), {10, 0, 5});
    expectNear(a.transform().localPosition(), {-2.5f, 0, 0});
    expectNear(a.transform().lossyScale(), {1, 1, 1});

    GameObject& b = tw.create("b");
    b.transform().setPosition({0, 0, 1});
    b.transform().setParent(&parent.transform(), false);
    expectNear(b.transform().localPosition(), {0, 0, 1});
    expectNear(b.transform().position(), {12, 0, 0});  // forward of the parent is +X, scaled 2
    expectNear(b.transform().forward(), {1, 0, 0});

    // Moving the parent moves the children.
    parent.transform().setPosition({0, 0, 0});
    expectNear(b.transform().position(), {2, 0, 0});
    expectNear(a.transform().inverseTransformPoint(a.transform().position()), {0, 0, 0});
}

TEST(TransformTest, ReparentingToTheSameParentChangesNothingAndCyclesAreRefused) {
    TestWorld tw;
    GameObject& p = tw.create("p");
    GameObject& c = tw.create("c", &p.transform());
    const uint64_t v = c.transform().poseVersion();
    c.transform().setParent(&p.transform());
    EXPECT_EQ(c.transform().poseVersion(), v);
    p.transform().setParent(&c.transform());
    EXPECT_EQ(p.transform().parent(), nullptr);
}

TEST(TransformTest, PoseVersionMovesWithAncestors) {
    TestWorld tw;
    GameObject& p = tw.create("p");
    GameObject& c = tw.create("c", &p.transform());
    const uint64_t v = c.transform().poseVersion();
    p.transform().setPosition({1, 0, 0});
    EXPECT_GT(c.transform().poseVersion(), v);
}

TEST(TransformTest, FindsChildrenByNameAndPath) {
    TestWorld tw;
    GameObject& car = tw.create("car");
    GameObject& body = tw.create("body", &car.transform());
    GameObject& seat = tw.create("seat", &body.transform());
    EXPECT_EQ(car.transform().find("body/seat"), &seat.transform());
    EXPECT_EQ(car.transform().find("seat"), nullptr);
    EXPECT_EQ(car.transform().findDeep("seat"), &seat.transform());
    EXPECT_EQ(seat.transform().root(), &car.transform());
    EXPECT_TRUE(seat.transform().isChildOf(car.transform()));
}

TEST(TransformTest, LookAtAndRotateAround) {
    TestWorld tw;
    GameObject& o = tw.create();
    o.transform().lookAt({5, 0, 0});
    expectNear(o.transform().forward(), {1, 0, 0});
    o.transform().lookAt(o.transform().position());  // no direction: unchanged
    expectNear(o.transform().forward(), {1, 0, 0});
    o.transform().setPosition({0, 0, 1});
    o.transform().rotateAround({0, 0, 0}, {0, 1, 0}, 90);
    expectNear(o.transform().position(), {1, 0, 0});
}

TEST(LayersTest, NamesAndMasks) {
    EXPECT_EQ(Layers::nameToLayer("Default"), 0);
    EXPECT_EQ(Layers::nameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(Layers::nameToLayer("No Such Layer"), -1);
    EXPECT_EQ(Layers::nameToLayer(""), -1);
    EXPECT_TRUE(Layers::define(30, "Test Layer"));
    EXPECT_FALSE(Layers::define(31, "Test Layer")) << "a name names one layer";
    EXPECT_FALSE(Layers::define(32, "Out Of Range"));
    EXPECT_EQ(Layers::nameToLayer("Test Layer"), 30);
    EXPECT_EQ(Layers::layerToName(30), "Test Layer");
    EXPECT_EQ(Layers::mask({"Default", "Test Layer", "No Such Layer"}), (1u << 0) | (1u << 30));
    EXPECT_EQ(Layers::defaultRaycastMask() & (1u << 2), 0u) << "rays skip Ignore Raycast";
    EXPECT_NE(Layers::defaultRaycastMask() & 1u, 0u);
}

}  // namespace
