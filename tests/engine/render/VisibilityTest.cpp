#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;

namespace {

// Visibility needs no GL: it is the same with no render system and with one that draws
// nothing, so every case runs both ways.
class VisibilityTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) tw_.world().addSystem<RenderSystem>(tw_.world(), RenderSettings{});
        auto& go = tw_.create("Cam");
        go.transform().setPosition({0, 0, -10});
        cam_ = &go.addComponent<Camera>();
    }
    MeshRenderer& body(const Vec3& at, int layer = 0) {
        auto& go = tw_.create("Body");
        go.setLayer(layer);
        go.transform().setPosition(at);
        auto& r = go.addComponent<MeshRenderer>();
        r.setMesh(Mesh::box());
        return r;
    }
    testing_support::TestWorld tw_;
    Camera* cam_ = nullptr;
};

TEST_P(VisibilityTest, InFrontIsVisibleBehindIsNot) {
    MeshRenderer& front = body({0, 0, 0});
    MeshRenderer& behind = body({0, 0, -20});
    MeshRenderer& aside = body({200, 0, 0});
    tw_.step();
    EXPECT_TRUE(front.isVisible());
    EXPECT_FALSE(behind.isVisible());
    EXPECT_FALSE(aside.isVisible());
}

TEST_P(VisibilityTest, FollowsMovesOfRendererAndCamera) {
    MeshRenderer& r = body({0, 0, 0});
    tw_.step();
    ASSERT_TRUE(r.isVisible());
    r.transform().setPosition({0, 0, -30});
    tw_.step();
    EXPECT_FALSE(r.isVisible());
    cam_->transform().setEulerAngles({0, 180, 0});  // turn round to face it
    tw_.step();
    EXPECT_TRUE(r.isVisible());
    // A mesh edited in place grows its bounds into the view.
    cam_->transform().setEulerAngles({0, 0, 0});
    auto mesh = std::make_shared<Mesh>();
    r.setMesh(mesh);
    tw_.step();
    EXPECT_FALSE(r.isVisible()) << "an empty mesh is never visible";
    mesh->setVertices({{0, 0, 0}, {0, 0, 40}, {1, 0, 40}});
    mesh->setTriangles({0, 1, 2});
    tw_.step();
    EXPECT_TRUE(r.isVisible());
}

TEST_P(VisibilityTest, AMoveAfterStillFramesIsSeen) {
    // Frames in which nothing moves skip the per-renderer checks; the first move after
    // them, also one made through a parent, must still be seen.
    auto& holder = tw_.create("Holder");
    MeshRenderer& r = body({0, 0, 0});
    r.transform().setParent(&holder.transform());
    body({1, 0, 0});
    tw_.step(3);
    ASSERT_TRUE(r.isVisible());
    holder.transform().setPosition({0, 0, -30});
    tw_.step();
    EXPECT_FALSE(r.isVisible());
    tw_.step(2);
    holder.transform().setPosition({0, 0, 0});
    tw_.step();
    EXPECT_TRUE(r.isVisible());
}

TEST_P(VisibilityTest, OnlyEnabledCamerasWhoseMaskHasTheLayerCount) {
    MeshRenderer& onMap = body({0, 0, 0}, 8);
    MeshRenderer& onDefault = body({0.5f, 0, 0}, 0);
    cam_->setCullingMask(1u << 8);
    tw_.step();
    EXPECT_TRUE(onMap.isVisible());
    EXPECT_FALSE(onDefault.isVisible());
    onDefault.gameObject().setLayer(8);  // a layer change alone, with no move
    tw_.step();
    EXPECT_TRUE(onDefault.isVisible());
    onDefault.gameObject().setLayer(0);
    cam_->setEnabled(false);
    tw_.step();
    EXPECT_FALSE(onMap.isVisible());
    // A second camera, far away and turned, sees the default layer.
    auto& go = tw_.create("Other");
    go.transform().setPosition({0, 50, 0});
    go.transform().setEulerAngles({90, 0, 0});
    go.addComponent<Camera>();
    tw_.step();
    EXPECT_TRUE(onDefault.isVisible());
    EXPECT_TRUE(onMap.isVisible());
}

TEST_P(VisibilityTest, DisabledOrInactiveRenderersAreNotVisible) {
    MeshRenderer& r = body({0, 0, 0});
    MeshRenderer& other = body({0, 1, 0});
    tw_.step();
    r.setEnabled(false);
    tw_.step();
    EXPECT_FALSE(r.isVisible());
    EXPECT_TRUE(other.isVisible()) << "removing one keeps the others' slots right";
    r.setEnabled(true);
    other.gameObject().setActive(false);
    tw_.step();
    EXPECT_TRUE(r.isVisible());
    EXPECT_FALSE(other.isVisible());
    // Destroyed at the end of a frame, the scene keeps working.
    tw_.scene().destroy(r.gameObject());
    tw_.step(2);
    EXPECT_EQ(tw_.scene().findObjectOfType<MeshRenderer>(), nullptr);
}

TEST_P(VisibilityTest, ACameraThatCannotProjectSeesNothing) {
    MeshRenderer& r = body({0, 0, 0});
    cam_->setOrthographic(true);
    cam_->setOrthographicSize(0);
    tw_.step();
    EXPECT_FALSE(r.isVisible());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRenderSystem, VisibilityTest, ::testing::Bool());

}  // namespace
