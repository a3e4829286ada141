/*
 * Drives VehicleCamera and RearLookAt through a stepped game world and checks the transforms they
 * leave behind. The camera tests share the fixture's world, with the camera on `eye` following
 * `target`; each sets fields, steps the world, then measures against the point the camera orbits.
 * Checks made after a single step show what takes effect at once, while those after a run of
 * seconds leave time for smoothing to settle. The RearLookAt tests build their own worlds and need
 * no camera.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "game/cameras/RearLookAt.h"
#include "game/cameras/VehicleCamera.h"
#include "tests/game/cameras/CameraFixture.h"

using namespace engine;
using camera_test::CameraFixture;
using game::RearLookAt;
using game::VehicleCamera;

namespace {

class VehicleCameraTest : public ::testing::Test, protected CameraFixture {
protected:
    // Runs no step itself, so a test can still change fields before the camera's first update.
    VehicleCamera& chase() {
        VehicleCamera& c = eye->addComponent<VehicleCamera>();
        c.target = target->transform();
        return c;
    }
    // View points are children of the target, each at its own place, so an exact position match
    // tells which one was picked: views(3) puts them at local x 1, 2 and 3, yawed 0, 30 and 60
    // degrees.
    std::vector<Ref<Transform>> views(int n) {
        std::vector<Ref<Transform>> out;
        for (int i = 0; i < n; ++i) {
            GameObject& v = gw.create("View", &target->transform());
            v.transform().setLocalPositionAndRotation(Vec3(float(i + 1), 2, 0), math::euler(0, float(30 * i), 0));
            out.emplace_back(v.transform());
        }
        return out;
    }
    // The height is added along world Y, so the centre stays put when the target pitches.
    Vec3 centre(const VehicleCamera& c) const { return target->transform().position() + Vec3(0, c.height, 0); }
};

TEST_F(VehicleCameraTest, KeyCStepsThroughTheViewsAndBackToTheChaseView) {
    VehicleCamera& c = chase();
    c.cameraSwitchView = views(3);
    gw.step();
    // Switch 0 is the chase view and k means list entry k - 1, so three view points make a cycle
    // of four.
    for (int expected : {1, 2, 3, 0, 1}) {
        pressC();
        ASSERT_EQ(c.Switch, expected);
        if (expected > 0) {
            // Exact equality holds because the position jumps to the view point at once; only the
            // rotation eases.
            EXPECT_EQ(eye->transform().position(), c.cameraSwitchView[size_t(expected - 1)]->position());
        } else {
            EXPECT_NEAR(glm::length(eye->transform().position() - centre(c)), c.distance, 1e-3f);
        }
    }
    gw.run(2.0);  // the rotation eases onto the view point's
    EXPECT_LT(math::angle(eye->transform().rotation(), c.cameraSwitchView[0]->rotation()), 0.5f);
}

TEST_F(VehicleCameraTest, ASwitchBeyondTheListFallsBackToTheChaseView) {
    VehicleCamera& c = chase();
    gw.step();
    pressC();  // never given a list
    EXPECT_EQ(c.Switch, 0);

    c.cameraSwitchView = views(3);
    pressC(), pressC(), pressC();
    ASSERT_EQ(c.Switch, 3);
    // Switch is still 3 while the list now holds one entry, so the index must be checked again on
    // each step, not only on a key press.
    c.cameraSwitchView = views(1);  // another vehicle with fewer view points
    gw.step();
    EXPECT_EQ(c.Switch, 0);
    EXPECT_NEAR(glm::length(eye->transform().position() - centre(c)), c.distance, 1e-3f);

    pressC();
    ASSERT_EQ(c.Switch, 1);
    gw.scene().destroy(c.cameraSwitchView[0]->gameObject());  // a view point that went away
    gw.step(2);
    EXPECT_NEAR(glm::length(eye->transform().position() - centre(c)), c.distance, 1e-3f);
}

TEST_F(VehicleCameraTest, ChaseViewFollowsTheTargetsHeadingAndPitchTheShortWay) {
    VehicleCamera& c = chase();
    c.Angle = 0;
    target->transform().setEulerAngles(Vec3(350, 120, 0));  // nose up 10 degrees
    // From pitch 10 to 350 the short way is 20 degrees down through zero; plain interpolation of
    // the numbers would climb through 180.
    eye->transform().setEulerAngles(Vec3(10, 100, 0));
    gw.step();
    const float pitch = math::deltaAngle(0, eye->transform().eulerAngles().x);
    EXPECT_LT(pitch, 10);  // toward -10, not up toward 340
    EXPECT_GT(pitch, -10);
    gw.run(3.0);
    EXPECT_NEAR(math::deltaAngle(350, eye->transform().eulerAngles().x), 0, 0.05f);
    EXPECT_NEAR(math::deltaAngle(120, eye->transform().eulerAngles().y), 0, 0.05f);
    EXPECT_NEAR(eye->transform().eulerAngles().z, 0, 1e-3f);
    // Behind the target, looking through the centre.
    const Vec3 toCentre = centre(c) - eye->transform().position();
    EXPECT_NEAR(glm::length(toCentre), c.distance, 1e-3f);
    EXPECT_GT(glm::dot(glm::normalize(toCentre), eye->transform().forward()), 0.9999f);

    // The heading settles at 120 + 50 = 170; a rate would keep turning it for the whole 3 seconds.
    gw.input().setVirtualAxis("Camera X", 0.5f);  // an offset of 50 degrees, not a rate
    gw.run(3.0);
    EXPECT_NEAR(math::deltaAngle(170, eye->transform().eulerAngles().y), 0, 0.05f);
}

TEST_F(VehicleCameraTest, ABlockingColliderBringsTheCameraToItsSurface) {
    wall(Vec3(0, 1, -2.25f), Vec3(10, 10, 0.5f));  // face 2 m behind the centre
    VehicleCamera& c = chase();
    // A level line of sight meets the wall at exactly 2; pitched by 20 degrees it would be 2 / cos
    // 20, about 2.13.
    c.Angle = 0;
    gw.run(2.0);
    EXPECT_NEAR(glm::length(eye->transform().position() - centre(c)), 5, 1e-3f);  // empty mask
    c.lineOfSightMask = camera_test::kWallMask;
    gw.step();
    EXPECT_NEAR(glm::length(eye->transform().position() - centre(c)), 2, 1e-3f);
}

TEST_F(VehicleCameraTest, ZeroSmoothingSnapsAndAMissingTargetSkipsTheStep) {
    VehicleCamera& c = chase();
    c.smooth = 0;
    target->transform().setEulerAngles(Vec3(0, 45, 0));
    gw.step();
    EXPECT_NEAR(eye->transform().eulerAngles().y, 45, 1e-3f);
    // The target is level, so these 20 degrees come from Angle, which this test leaves at its
    // default.
    EXPECT_NEAR(eye->transform().eulerAngles().x, 20, 1e-3f);
    EXPECT_TRUE(math::isFinite(eye->transform().position()));

    Log::resetOnce();
    LogCapture log;
    const Vec3 before = eye->transform().position();
    gw.scene().destroy(*target);
    // Three steps without a target must still give one log entry, not one per frame.
    gw.step(3);
    EXPECT_EQ(eye->transform().position(), before);
    EXPECT_EQ(log.count("VehicleCamera"), 1);
}

TEST(RearLookAtTest, FacesAwayFromTheTargetTurnedByTheOffset) {
    struct Case { Vec3 own, target, offset; Vec3 forward; };
    const Case cases[] = {
        {{0, 0, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 2}, {0, 0, 0}, {0, 0, -1}},
        {{0, 0, 2}, {0, 0, 0}, {2, 0, 0}, glm::normalize(Vec3(1, 0, 1))},
    };
    for (const Case& k : cases) {
        testing_support::GameWorld gw;
        GameObject& parent = gw.create("Parent");
        parent.transform().setRotation(math::euler(0, 90, 0));  // the answer is in the parent's frame
        GameObject& self = gw.create("Self", &parent.transform());
        GameObject& target = gw.create("Target", &parent.transform());
        self.transform().setLocalPosition(k.own);
        target.transform().setLocalPosition(k.target);
        auto& r = self.addComponent<RearLookAt>();
        r.target = target.transform();
        r.position = k.offset;
        gw.step();
        EXPECT_NEAR(glm::length(self.transform().localRotation() * math::kForward - k.forward), 0, 1e-4f);
    }
}

TEST(RearLookAtTest, ZeroDirectionOrNoTargetLeavesTheRotation) {
    testing_support::GameWorld gw;
    GameObject& self = gw.create("Self");
    GameObject& target = gw.create("Target");
    const Quat turned = math::euler(0, 33, 0);
    self.transform().setRotation(turned);
    auto& r = self.addComponent<RearLookAt>();
    r.target = target.transform();  // both at the origin
    gw.step();
    EXPECT_LT(math::angle(self.transform().rotation(), turned), 1e-3f);
    r.target.reset();
    // With this offset the direction would no longer be zero if a missing target counted as the
    // origin, so only the missing target can be what stops the turn.
    r.position = Vec3(1, 0, 0);
    gw.step();
    EXPECT_LT(math::angle(self.transform().rotation(), turned), 1e-3f);
}

}  // namespace
