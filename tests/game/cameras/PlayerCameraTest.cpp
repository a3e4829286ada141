/*
 * Runs the player's orbit camera around a target and checks its angles, distance, smoothing and
 * resistance to bad values. Each test puts the camera component on the fixture's eye object, sets
 * its fields, and steps frames while posting mouse motion or stick values to the input. The raw
 * angles x and y react at once, while xSmooth, ySmooth and currentDistance follow over time, so
 * tests of settled values run for some seconds before they compare. The first frame takes the
 * angles from the object's pose, so a test that sets an angle by hand does so after that frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Cursor.h"
#include "engine/render/QualitySettings.h"
#include "game/cameras/PlayerCamera.h"
#include "tests/game/cameras/CameraFixture.h"

using namespace engine;
using camera_test::CameraFixture;
using game::ControlMode;
using game::PlayerCamera;

namespace {

class PlayerCameraTest : public ::testing::Test, protected CameraFixture {
protected:
    // The angles go on the transform before the component is added, because the camera reads its
    // starting x and y from there. The offset puts the orbit centre 1.5 m above the target's
    // origin.
    PlayerCamera& orbit(float pitch = 0, float yaw = 0) {
        eye->transform().setEulerAngles(Vec3(pitch, yaw, 0));
        PlayerCamera& c = eye->addComponent<PlayerCamera>();
        c.target = target->transform();
        c.targetOffset = Vec3(0, 1.5f, 0);
        return c;
    }
    // Distance of the camera from its orbit centre, without the 0.1 m forward nudge.
    float standOff(const PlayerCamera& c) const {
        // Uses the smoothed offset, not targetOffset, because the real centre lags while the
        // offset eases in. With no rotation and the camera at z = -2.4, taking off the nudge gives
        // -2.5, a distance of 2.5 m.
        const Vec3 centre = target->transform().position() + c.smoothedOffset;
        return glm::length(eye->transform().position() - centre - c.orientation * Vec3(0, 0, 0.1f));
    }
};

TEST_F(PlayerCameraTest, StartSetsTheQualitySettingsAndCursorAndTakesItsAngles) {
    // These settings and the cursor are shared by the whole process, so they are reset here for a
    // known start and again at the end, so that later tests do not inherit them.
    QualitySettings::reset();
    PlayerCamera& c = orbit(15, 200);
    c.visibleMouseCursor = false;
    gw.step();
    EXPECT_EQ(QualitySettings::antiAliasing(), 0);
    EXPECT_EQ(QualitySettings::vSyncCount(), 0);
    EXPECT_EQ(QualitySettings::targetFrameRate(), 60);
    EXPECT_FALSE(Cursor::visible());
    EXPECT_NEAR(c.x, 200, 1e-3f);
    EXPECT_NEAR(c.y, 15, 1e-3f);
    QualitySettings::reset();
    Cursor::setVisible(true);
}

TEST_F(PlayerCameraTest, PitchIsWrappedOnceThenLimited) {
    struct Case { float startY, minLimit, maxLimit, expected; };
    const Case cases[] = {
        {10, -40, 60, 10},
        {350, -40, 60, 60},     // pitched slightly up in the scene: not wrapped, limited
        {-100, -40, 60, -40},
        {400, -500, 500, 40},   // wider limits than a turn: wrapped once
        {-400, -500, 500, -40},
    };
    for (const Case& k : cases) {
        // A fresh world for each case, so no smoothed state carries over. The first step lets the
        // camera take its angles from the pose; y is written after it, or it would be overwritten.
        CameraFixture f;
        PlayerCamera& c = f.eye->addComponent<PlayerCamera>();
        c.target = f.target->transform();
        c.yMinLimit = k.minLimit;
        c.yMaxLimit = k.maxLimit;
        f.gw.step();
        c.y = k.startY;
        f.gw.step();
        EXPECT_FLOAT_EQ(c.y, k.expected) << k.startY;
    }
}

TEST_F(PlayerCameraTest, PointerLooksUpAndDownToTheLimitsAndLookingUpComesCloser) {
    PlayerCamera& c = orbit();
    gw.step();
    gw.input().postMouseMotion(Vec2(0, 2000));  // far up
    gw.step();
    EXPECT_FLOAT_EQ(c.y, c.yMinLimit);
    gw.run(3.0);
    // Looking up shortens the distance by the pitch over 30: at -40 degrees that is 2.5 - 1.33 =
    // 1.17 m.
    EXPECT_NEAR(c.currentDistance, 2.5f - 40.0f / 30.0f, 0.01f);
    EXPECT_NEAR(standOff(c), c.currentDistance, 0.01f);

    gw.input().postMouseMotion(Vec2(0, -4000));  // far down
    gw.step();
    EXPECT_FLOAT_EQ(c.y, c.yMaxLimit);
    gw.run(3.0);
    EXPECT_NEAR(c.currentDistance, 2.5f, 0.01f);  // no pull-in looking down
    EXPECT_NEAR(c.ySmooth, 60, 0.1f);
}

TEST_F(PlayerCameraTest, LineOfSightPullsTheCameraInFrontOfAWall) {
    wall(Vec3(0, 1.5f, -1.75f), Vec3(10, 10, 0.5f));  // its face 1.5 m behind the centre
    PlayerCamera& c = orbit();
    gw.run(3.0);
    // The full 2.5 m back less the 0.1 m nudge, which is beyond the wall's face at -1.5.
    EXPECT_NEAR(eye->transform().position().z, -2.4f, 0.02f);  // the mask is empty: not shortened

    c.lineOfSightMask = camera_test::kWallMask;
    gw.run(0.5);
    EXPECT_NEAR(standOff(c), 1.5f, 0.02f);
    EXPECT_NEAR(eye->transform().position().z, -1.4f, 0.02f);  // the nudge puts it 0.1 m ahead
    EXPECT_NEAR(eye->transform().position().y, 1.5f, 0.02f);
}

TEST_F(PlayerCameraTest, RunningTargetLeansTheViewAndATargetWithoutBodyStandsStill) {
    auto& body = target->addComponent<RigidBody>();
    // Without gravity the target keeps a steady sideways speed and does not fall, so the lean
    // settles. At 5 m/s it comes to 0.025 degrees below the unleaned value on all three angles.
    body.setUseGravity(false);
    body.setVelocity(Vec3(5, 0, 0));
    PlayerCamera& c = orbit(10, 30);
    gw.run(2.0);
    EXPECT_NEAR(c.zSmooth, -0.025f, 1e-3f);
    EXPECT_NEAR(c.xSmooth, c.x - 0.025f, 1e-3f);
    EXPECT_NEAR(c.ySmooth, c.y - 0.025f, 1e-3f);

    CameraFixture still;  // no rigid body on the target
    PlayerCamera& s = still.eye->addComponent<PlayerCamera>();
    s.target = still.target->transform();
    still.gw.run(2.0);
    EXPECT_NEAR(s.zSmooth, 0, 1e-5f);
    EXPECT_TRUE(math::isFinite(still.eye->transform().position()));
}

TEST_F(PlayerCameraTest, TouchStickTurnsByItsGainAndTheSwaySettles) {
    hub->controlMode = ControlMode::touch;
    PlayerCamera& c = orbit();
    gw.step();
    gw.input().setVirtualAxis("Camera X", 1);
    gw.step();
    // Read after a first frame with the stick held, so the next 30 frames are all full turns: 30 *
    // 0.2 = 6 degrees.
    const float before = c.x;
    gw.step(30);
    EXPECT_NEAR(c.x - before, 30 * 0.2f, 1e-3f);
    EXPECT_NEAR(c.swayX, 0.2f, 0.01f);
    gw.input().postMouseMotion(Vec2(500, 0));  // the pointer is not read in touch mode
    gw.step();
    // One more frame adds 0.2 and nothing else, although 500 units of mouse motion were posted.
    EXPECT_NEAR(c.x - before, 31 * 0.2f, 1e-3f);
}

TEST_F(PlayerCameraTest, ZeroSmoothingTimesSnapWithoutDividingByZero) {
    PlayerCamera& c = orbit(20, 90);
    c.smoothTime = 0;
    c.smoothRotate = 0;
    gw.step(2);
    EXPECT_FLOAT_EQ(c.xSmooth, c.x);
    EXPECT_FLOAT_EQ(c.ySmooth, c.y);
    EXPECT_EQ(c.smoothedOffset, Vec3(0, 1.5f, 0));
    EXPECT_TRUE(math::isFinite(eye->transform().position()));
    EXPECT_TRUE(math::isFinite(eye->transform().rotation()));
}

TEST_F(PlayerCameraTest, HostilePointerMotionNeverMakesThePoseNonFinite) {
    PlayerCamera& c = orbit();
    gw.step();
    // Far beyond any pointer, one way then the other, and values that are not numbers.
    const Vec2 motions[] = {Vec2(3e38f, 0), Vec2(-3e38f, 0), Vec2(3e38f, -3e38f), Vec2(NAN, INFINITY)};
    for (const Vec2& m : motions) {
        gw.input().postMouseMotion(m);
        gw.step();
        EXPECT_LE(std::abs(c.x), 360.0f);
        EXPECT_TRUE(std::isfinite(c.xSmooth));
        EXPECT_TRUE(math::isFinite(eye->transform().position()));
        EXPECT_TRUE(math::isFinite(eye->transform().rotation()));
    }
    // A long steady turn keeps its angle small and still turns the view smoothly.
    for (int i = 0; i < 600; ++i) {
        gw.input().postMouseMotion(Vec2(500, 0));
        gw.step();
        ASSERT_LE(std::abs(c.x), 360.0f);
        ASSERT_LT(std::abs(c.x - c.xSmooth), 720.0f);
    }
    // Once settled, xSmooth must equal x and not sit a whole turn away. So when x is wrapped, the
    // smoothed angle has to be shifted by the same amount, or the view would spin back.
    gw.run(2.0);
    EXPECT_NEAR(c.xSmooth, c.x, 0.1f);
    EXPECT_NEAR(standOff(c), c.currentDistance, 0.01f);
    // Whatever spoils its state, the camera keeps its last pose and starts over from it.
    const Vec3 before = eye->transform().position();
    c.xSmooth = NAN;
    gw.step();
    EXPECT_LT(glm::length(eye->transform().position() - before), 0.01f);
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.xSmooth));
    // A second frame shows that the restart left no bad value behind to surface later.
    gw.step();
    EXPECT_TRUE(math::isFinite(eye->transform().position()));
}

TEST_F(PlayerCameraTest, WithoutTargetOrHubTheCameraStaysOrFollowsWithoutLooking) {
    PlayerCamera& c = orbit();
    c.target.reset();
    eye->transform().setPosition(Vec3(7, 8, 9));
    gw.step(5);
    EXPECT_EQ(eye->transform().position(), Vec3(7, 8, 9));

    c.target = target->transform();
    // The step after this lets the hub go before any mouse motion is posted.
    gw.scene().destroy(hub->gameObject());
    gw.step();
    gw.input().postMouseMotion(Vec2(0, 2000));
    gw.run(2.0);
    EXPECT_FLOAT_EQ(c.y, 0);  // no hub: no look input
    EXPECT_NEAR(standOff(c), 2.5f, 0.01f);
}

}  // namespace
