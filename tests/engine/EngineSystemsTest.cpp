#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;
using testing_support::GameWorld;

namespace {

struct PressCounter : Component {
    int presses = 0;
    Vec3 where{0};
    void onPointerDown(const PointerEventData& e) override {
        ++presses;
        where = e.worldPoint;
    }
};

// A press on the screen reaches the object whose collider the ray through the pointer
// meets first, through the physics ray cast the UI is given.
TEST(EngineSystemsTest, PointerPressOnAnObjectGoesToItsCollider) {
    GameWorld gw;
    GameObject& cam = gw.create("cam");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    GameObject& box = gw.create("box");
    box.transform().setPosition({0, 0, 10});
    box.addComponent<BoxCollider>();
    PressCounter& counter = box.addComponent<PressCounter>();
    gw.step();
    gw.input().postPointer(0, {640, 360}, true);
    gw.step();
    gw.input().postPointer(0, {640, 360}, false);
    gw.step();
    EXPECT_EQ(counter.presses, 1);
    EXPECT_NEAR(counter.where.z, 9.5f, 1e-3f);  // the box's near face
    // A press beside the box hits nothing and goes to nobody.
    gw.input().postPointer(0, {10, 10}, true);
    gw.step();
    EXPECT_EQ(counter.presses, 1);
}

// A camera that shows only some layers picks only among them: a press on a map camera's
// pixel never lands on a building the map does not draw.
TEST(EngineSystemsTest, PointerPressesPickOnlyWhatTheCameraShows) {
    GameWorld gw;
    GameObject& cam = gw.create("cam");
    Camera& camera = cam.addComponent<Camera>();
    camera.setCullingMask(1u << 9);
    GameObject& wall = gw.create("wall");  // layer 0: not shown
    wall.transform().setPosition({0, 0, 5});
    wall.addComponent<BoxCollider>();
    PressCounter& onWall = wall.addComponent<PressCounter>();
    GameObject& marker = gw.create("marker");
    marker.setLayer(9);
    marker.transform().setPosition({0, 0, 10});
    marker.addComponent<BoxCollider>();
    PressCounter& onMarker = marker.addComponent<PressCounter>();
    gw.step();
    gw.input().postPointer(0, {640, 360}, true);
    gw.step();
    EXPECT_EQ(onWall.presses, 0);
    EXPECT_EQ(onMarker.presses, 1);
}

}  // namespace
