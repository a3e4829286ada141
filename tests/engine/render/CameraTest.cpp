/*
 * Checks how a camera cleans up its settings and how it maps between world, viewport and screen.
 * Each test builds its cameras through the fixture in a fresh test world, changes settings through
 * the setters and reads back the value kept or a projected point. Bad input is expected to be
 * clamped or to make the camera unable to project, not to throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;

namespace {

class CameraTest : public ::testing::Test {
protected:
    // With the default arguments the camera sits at the origin unrotated; the Euler angles are in
    // degrees.
    Camera& make(const Vec3& position = Vec3(0), const Vec3& euler = Vec3(0)) {
        auto& go = tw_.create("Cam");
        go.transform().setPosition(position);
        go.transform().setEulerAngles(euler);
        return go.addComponent<Camera>();
    }
    testing_support::TestWorld tw_;
};

TEST_F(CameraTest, FieldOfViewIsKeptWithinOneTo179Degrees) {
    struct Case { float in, out; };
    const float inf = std::numeric_limits<float>::infinity();
    // NaN keeps the value before it; infinities are outside the range like any other.
    const Case cases[] = {{60, 60}, {0, 1}, {-30, 1}, {1, 1}, {179, 179}, {200, 179}, {std::nanf(""), 179},
                          {-inf, 1}, {45, 45}, {inf, 179}, {0.5f, 1}, {179.5f, 179}};
    // One camera takes the cases in turn, so their order matters: NaN expects 179 because 200 was
    // clamped to 179 just before it.
    Camera& cam = make();
    for (const Case& c : cases) {
        cam.setFieldOfView(c.in);
        EXPECT_EQ(cam.fieldOfView(), c.out) << c.in;
    }
}

TEST_F(CameraTest, OrthographicSizeNearZeroSkipsTheCameraAndLogsOnce) {
    Camera& cam = make();
    cam.setOrthographic(true);
    LogCapture log;
    cam.setOrthographicSize(0);
    EXPECT_FALSE(cam.canProject());
    // Asking a second time shows that the log entry is not repeated per query.
    EXPECT_FALSE(cam.canProject());
    EXPECT_EQ(log.count("too close to 0"), 1);
    EXPECT_TRUE(math::isFinite(Vec3(cam.projectionMatrix()[0]))) << "no NaN even when asked anyway";
    // A negative size is valid; what counts is the distance from 0, so the camera can project
    // again.
    cam.setOrthographicSize(-300);
    EXPECT_TRUE(cam.canProject());
}

TEST_F(CameraTest, ClipPlanesStayOrdered) {
    Camera& cam = make();
    cam.setNearClip(-5);
    EXPECT_FLOAT_EQ(cam.nearClip(), 0.001f);
    cam.setFarClip(0);
    EXPECT_GT(cam.farClip(), cam.nearClip());
    // Raising the near plane must also keep the far plane beyond it, whichever setter ran last.
    cam.setNearClip(50);
    EXPECT_GT(cam.farClip(), 50);
}

TEST_F(CameraTest, ScreenPointsAndRaysRoundTrip) {
    tw_.input().setScreenSize(800, 600);
    Camera& cam = make({1, 2, 3}, {10, 30, 0});
    const Vec3 world(4, 1, 20);
    // The z of the screen point carries the depth, without which the way back to the world would
    // give a ray and not a point.
    const Vec3 screen = cam.worldToScreenPoint(world);
    EXPECT_NEAR(glm::length(cam.screenToWorldPoint(screen) - world), 0, 1e-3f);
    const Ray centre = cam.screenPointToRay({400, 300});
    EXPECT_NEAR(glm::dot(centre.direction, cam.transform().forward()), 1, 1e-5f);
    // Pixel origin is bottom-left: a point above the view axis has a larger y.
    EXPECT_GT(cam.worldToScreenPoint(cam.transform().position() + cam.transform().forward() * 10.0f +
                                     cam.transform().up()).y,
              300);
    // A half-width viewport on the right: the screen centre is its left edge.
    cam.setRect({0.5f, 0, 0.5f, 1});
    EXPECT_NEAR(cam.worldToViewportPoint(cam.transform().position() + cam.transform().forward()).x, 0.5f, 1e-4f);
    // The rect covers pixels 400 to 800, so its middle is 400 + 0.5 * 400 = 600, while viewport
    // coordinates stay relative to the rect.
    EXPECT_NEAR(cam.worldToScreenPoint(cam.transform().position() + cam.transform().forward()).x, 600, 1e-2f);
    EXPECT_FLOAT_EQ(cam.aspect(), 400.0f / 600.0f);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    EXPECT_EQ(Camera::main(tw_.scene()), nullptr);
    // Created first but left untagged, so picking the first camera regardless of tag would fail
    // below.
    Camera& other = make();
    Camera& first = make();
    first.gameObject().setTag("MainCamera");
    Camera& second = make();
    second.gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(tw_.scene()), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(tw_.scene()), &second);
    second.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(tw_.scene()), nullptr);
    (void)other;
}

}  // namespace
