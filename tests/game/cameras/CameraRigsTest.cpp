/*
 * Puts the fixed and cinematic camera rigs into a headless world with a bike and checks where they
 * stand, where they look and how the player camera is attached to them. A test adds a rig through
 * the fixture, steps frames so that its components run, then moves the bike or adds boxes and
 * steps again. The fixed rig moves only while it tracks, so most of its tests begin with
 * fixedView, which brings the camera to the FIXED view; the cinematic rig travels without that.
 * New spots of the fixed rig depend on a draw, so those tests check ranges relative to the bike,
 * not exact points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "game/cameras/Tarn_FOVForCinematicCamera.h"
#include "tests/game/cameras/BikeCameraFixture.h"

using namespace engine;
using camera_test::BikeCameraFixture;
using game::CameraMode;
using game::Tarn_CinematicCamera;
using game::Tarn_FixedCamera;

namespace {

// The fixture with the fixed rig at `at`, in the FIXED view.
Tarn_FixedCamera& fixedView(BikeCameraFixture& f, const Vec3& at) {
    // The rig and the mode flag are in place, and one frame has run, before C is pressed to change
    // the view. The two expectations guard this setup: a test that goes on without the FIXED view
    // would be checking an idle rig.
    Tarn_FixedCamera& rig = f.addFixed(at);
    f.camera->useFixedCameraMode = true;
    f.gw.step();
    f.pressC();
    EXPECT_EQ(f.camera->cameraMode, CameraMode::FIXED);
    EXPECT_TRUE(rig.canTrackNow);
    return rig;
}

// Where a rig stands seen from the bike: metres ahead, to the right and above.
struct Seen {
    float ahead, side, up;
};
// Ahead and side are projections on the bike's own axes, but up is the plain difference in world
// height, so a pitched or rolled bike does not tilt it. With the bike at (0, 0, -25) facing +Z and
// the rig at (3, 2, 30), the offset is (3, 2, 55): 55 ahead, 3 to the side and 2 up.
Seen seenFromBike(const BikeCameraFixture& f, const Transform& rig) {
    const Transform& b = f.bike->transform();
    const Vec3 off = rig.position() - b.position();
    return {glm::dot(off, b.forward()), glm::dot(off, b.right()), off.y};
}

TEST(FixedCameraRig, ZoomsFromNearToFarByTheDistanceOfThePreviousStep) {
    struct Case {
        float distance, fieldOfView;
    };
    // Within a tenth of maxDistance the base is 70, beyond it maximumFOV; the zoom is
    // complete at two thirds of maxDistance.
    const Case cases[] = {{0, 70}, {5, 62.5f}, {5.01f, 53.99f}, {20, 36}, {33.4f, 20}, {60, 20}};
    // The figures fit a straight blend from the base to 20 with maxDistance at 50, complete at
    // 33.3 m. At 5 m the base is still 70: 70 - 50 * 0.15 = 62.5. Just past it the base is 60: 60
    // - 40 * 0.1503 = 53.99, and at 20 m 60 - 40 * 0.6 = 36. No frame is run, since the distance
    // is passed in directly.
    BikeCameraFixture f;
    const Tarn_FixedCamera& rig = f.addFixed({0, 2, 30});
    for (const Case& c : cases) EXPECT_NEAR(rig.fieldOfViewAt(c.distance), c.fieldOfView, 0.01f) << c.distance;
}

TEST(FixedCameraRig, WatchesTheBikeAndJumpsAheadOnceItIsBeyondItsDistance) {
    BikeCameraFixture f;
    Tarn_FixedCamera& rig = fixedView(f, {3, 2, 30});
    f.gw.run(1);  // standing still: no creep, watching the bike
    EXPECT_EQ(rig.trackPoint, f.bikeAt());
    EXPECT_NEAR(glm::length(rig.transform().position() - Vec3(3, 2, 30)), 0, 1e-4f);
    EXPECT_GT(glm::dot(rig.transform().forward(), glm::normalize(f.bikeAt() - Vec3(3, 2, 30))), 0.999f);
    // During the FIXED view the player camera's rig hangs under the fixed rig itself, so it moves
    // along when that one jumps.
    EXPECT_EQ(f.rig->transform().parent(), &rig.transform());

    f.bike->transform().setPosition({0, 0, -25});  // 55 m away
    f.gw.step();
    const Seen s = seenFromBike(f, rig.transform());
    EXPECT_NEAR(std::hypot(s.ahead, s.side), 45, 3.1f);  // 90% of maxDistance, off the bike's line
    EXPECT_GE(std::abs(s.side), 3 - 1e-3f);
    EXPECT_GE(s.up, -1e-3f);
    EXPECT_LE(s.up, 5 + 1e-3f);
}

TEST(FixedCameraRig, NewSpotsLieAheadWithinTheSpreadOffTheBikesLine) {
    BikeCameraFixture f;
    Tarn_FixedCamera& rig = fixedView(f, {3, 2, 30});
    // A heading of 60 degrees makes the bike's axes differ from the world's, so a spot computed
    // along world Z would fall outside the bounds below.
    f.bike->transform().setEulerAngles({0, 60, 0});
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // Called directly with no frame between, so the bike keeps its pose and the 40 spots
        // differ only by what is drawn.
        rig.ChangePosition();
        const Seen s = seenFromBike(f, rig.transform());
        // The angle stays within 15 degrees of the heading at 45 m, which leaves at least 43.47 m
        // ahead and at most 11.65 m to the side.
        EXPECT_GE(s.ahead, 45 * std::cos(15 * math::kDeg2Rad) - 1e-3f);
        EXPECT_GE(std::abs(s.side), 3 - 1e-3f);
        EXPECT_LE(std::abs(s.side), 45 * std::sin(15 * math::kDeg2Rad) + 1e-3f);
        // Off the line, the height comes from the same draw as the angle: 0 for the left, up to 5.
        if (std::abs(s.side) > 3.01f) {
            // The angle is recovered from the side distance. A side of 3.5 m gives 4.46 degrees
            // and that height in metres, 7.8 m gives about 10 and is capped at 5, and a negative
            // side gives 0. Spots at the 3 m minimum are left out because a smaller angle pushed
            // out to 3 m can no longer be read back.
            const float a = std::asin(s.side / 45) * math::kRad2Deg;
            EXPECT_NEAR(s.up, math::clamp(a, 0, 5), 0.01f);
        }
    }
}

TEST(FixedCameraRig, OnlyASolidObstacleFirstOnTheWayStopsTheSpotShort) {
    struct Case {
        const char* name;
        bool volumeFirst;
        bool expectShort;
    };
    // The second case has the same wall behind the volume. The trigger is met first and does not
    // count as an obstacle, and the wall behind it is not looked for, so the spot keeps its full
    // distance.
    const Case cases[] = {{"a wall across the road", false, true}, {"a trigger volume before the wall", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeCameraFixture f;
        Tarn_FixedCamera& rig = fixedView(f, {3, 2, 30});
        // At 20 m the 15 degree spread reaches about 5.4 m to either side, so a wall 60 m wide is
        // met whatever angle is drawn.
        f.box({0, 0, 20}, {60, 20, 1});
        if (c.volumeFirst) f.box({0, 0, 10}, {60, 20, 1}, camera_test::kSolidLayer, true);
        f.gw.step();
        rig.ChangePosition();
        const Seen s = seenFromBike(f, rig.transform());
        if (c.expectShort) {
            // At the wall's face (19.5 m ahead), then 5 m back toward the bike.
            EXPECT_LT(s.ahead, 15.5f);
            EXPECT_GT(s.ahead, 13.5f);
            EXPECT_GE(std::abs(s.side), 3 - 1e-3f);
        } else {
            EXPECT_GT(s.ahead, 43);
        }
    }
}

TEST(FixedCameraRig, HiddenFromItTheBikeMakesItJumpButNotBehindADefaultLayerWall) {
    BikeCameraFixture f;
    Tarn_FixedCamera& rig = fixedView(f, {0, 2, 30});
    // The last argument puts this box on layer 0. It stands right between the bike and the rig,
    // yet three frames leave the rig exactly in place; the box added later, on the fixture's
    // default layer, makes it jump within one frame.
    f.box({0, 1, 15}, {10, 10, 0.5f}, 0);
    f.gw.step(3);
    EXPECT_EQ(rig.transform().position(), Vec3(0, 2, 30));
    f.box({0, 1, 20}, {10, 10, 0.5f});
    f.gw.step();
    EXPECT_NE(rig.transform().position(), Vec3(0, 2, 30));
}

TEST(FixedCameraRig, DoesNothingWhileIdleEvenWhenAskedToMove) {
    BikeCameraFixture f;
    Tarn_FixedCamera& rig = f.addFixed({3, 2, 30});
    // The rig is now 70 m away, well beyond the distance that makes a tracking rig jump, so
    // staying put shows that idleness alone holds it.
    f.bike->transform().setPosition({0, 0, -40});
    f.gw.step(3);
    rig.ChangePosition();
    EXPECT_EQ(rig.transform().position(), Vec3(3, 2, 30));
    EXPECT_FALSE(rig.canTrackNow);
}

TEST(FixedCameraRig, ABikeRidingAtTheCameraNeverReachesIt) {
    BikeCameraFixture f;
    Tarn_FixedCamera& rig = fixedView(f, {3, 2, 40});
    rig.transform().setPosition({0, 0.8f, 12});  // put on the bike's way by hand
    f.cruise(12);
    float nearest = 1e9f;
    for (int i = 0; i < 180; ++i) {
        f.gw.step();
        // The gap is sampled after each frame because the closest approach can fall in the middle
        // of the run; the final position alone would miss it.
        nearest = std::min(nearest, glm::length(rig.transform().position() - f.bikeAt()));
    }
    EXPECT_GT(nearest, 1.2f);
    EXPECT_GT(seenFromBike(f, rig.transform()).ahead, 0);
}

TEST(CinematicCameraRig, StaysAheadFacingBackAndTurnsAfterTheBike) {
    BikeCameraFixture f;
    Tarn_CinematicCamera& rig = f.addCinematic();
    f.cruise(20);
    f.gw.run(2);  // it travels whatever the camera's view
    // A reference to the live transform, so the checks after the turn read the new pose.
    const Transform& t = rig.transform();
    EXPECT_NEAR(glm::length(t.position() - (f.bikeAt() + Vec3(0, 1, 10))), 0, 0.4f);  // a frame behind the bike
    EXPECT_LT(glm::dot(t.forward(), f.bike->transform().forward()), -0.999f);

    f.bike->transform().setEulerAngles({0, 90, 0});
    f.cruise(20);
    f.gw.step(3);
    // The rig faced -Z before the turn. A dot product above 0.9 means it has swung less than 26 of
    // the 90 degrees after three frames, so the heading is eased and not copied.
    EXPECT_GT(glm::dot(t.forward(), Vec3(0, 0, -1)), 0.9f);  // still turning
    f.gw.run(4);
    EXPECT_LT(glm::dot(t.forward(), Vec3(1, 0, 0)), -0.999f);
    EXPECT_NEAR(glm::length(t.position() - (f.bikeAt() + Vec3(10, 1, 0))), 0, 0.4f);
}

TEST(CinematicCameraRig, MakesItsPivotAtStartAndTakesItsFieldOfViewFromTheComponentBelow) {
    BikeCameraFixture f;
    Tarn_CinematicCamera& rig = f.addCinematic();
    // The component sits two levels below the rig, so its owner has to be found by climbing past
    // its direct parent. The hierarchy is built before the first frame, in which the owner is
    // looked up.
    GameObject& lens = f.gw.create("Lens", &rig.transform());
    GameObject& deeper = f.gw.create("Deeper", &lens.transform());
    auto& fov = deeper.addComponent<game::Tarn_FOVForCinematicCamera>();
    fov.FOV = 25;
    auto& orphan = f.gw.create("Elsewhere").addComponent<game::Tarn_FOVForCinematicCamera>();
    f.camera->useCinematicCameraMode = true;
    f.gw.step();
    // A fatal check, because the lines below dereference the pivot.
    ASSERT_NE(rig.pivot.get(), nullptr);
    EXPECT_EQ(rig.pivot->gameObject().name(), "Pivot");
    EXPECT_EQ(rig.pivot->parent(), &rig.transform());
    EXPECT_EQ(fov.ownerRig.get(), &rig);
    EXPECT_EQ(orphan.ownerRig.get(), nullptr);
    f.pressC();
    ASSERT_EQ(f.camera->cameraMode, CameraMode::CINEMATIC);
    EXPECT_FLOAT_EQ(f.camera->desiredFieldOfView, 25);
    EXPECT_EQ(f.rig->transform().parent(), &*rig.pivot);
}

TEST(CameraRigs, ABikeWithoutAFinitePoseForAMomentLeavesEveryCameraWhereItWasAndFinite) {
    BikeCameraFixture f;
    Tarn_FixedCamera& fixed = fixedView(f, {3, 2, 30});
    Tarn_CinematicCamera& cinematic = f.addCinematic();
    f.body->setVelocity({0, 0, 5});
    f.body->setUseGravity(false);
    f.gw.run(1);
    // Copies taken before the pose is spoiled. The comparisons with them are exact: a bad frame
    // must not move the cameras even slightly.
    const Vec3 rig = f.rig->transform().position(), fixedAt = fixed.transform().position(),
               cinematicAt = cinematic.transform().position();
    const float nan = std::nanf("");
    f.body->setVelocity({nan, 0, 0});  // refused by the body: the pose itself goes bad
    f.bike->transform().setPosition({nan, 0, 0});
    f.gw.step(3, 0.0001f);  // frames without a physics step, which would put the body back
    EXPECT_EQ(f.rig->transform().position(), rig);
    EXPECT_EQ(fixed.transform().position(), fixedAt);
    EXPECT_EQ(cinematic.transform().position(), cinematicAt);
    EXPECT_TRUE(math::isFinite(f.lens->transform().position()));

    f.bike->transform().setPosition({0, 0, 20});  // put back, as the safety net does
    f.gw.step(3);
    // Checked again after recovery, since a value that is not a number kept in some smoothed state
    // would show up only once the rigs move again.
    EXPECT_TRUE(math::isFinite(f.rig->transform().rotation()));
    EXPECT_TRUE(math::isFinite(fixed.transform().rotation()));
    EXPECT_NEAR(glm::length(cinematic.transform().position() - (f.bikeAt() + Vec3(0, 1, 10))), 0, 0.5f);
}

TEST(CameraRigs, WithoutACameraOrABikeTheyStandStillAndAMissingCameraIsLoggedOnce) {
    // Declared before the fixture, so it is already capturing while the fixture is built.
    LogCapture log;
    BikeCameraFixture f;
    Tarn_FixedCamera& fixed = f.addFixed({3, 2, 30});
    Tarn_CinematicCamera& cinematic = f.addCinematic({0, 1, 10});
    f.camera->playerCar = nullptr;  // the camera follows nothing
    // Forced on so that the fixed rig is not standing still merely because it is idle.
    fixed.canTrackNow = true;
    f.gw.step(5);
    EXPECT_EQ(fixed.transform().position(), Vec3(3, 2, 30));
    EXPECT_EQ(cinematic.transform().position(), Vec3(0, 1, 10));
    EXPECT_EQ(log.count("Tarn_"), 0);

    fixed.Came = nullptr;
    cinematic.Came = nullptr;
    // Five frames without a camera must leave one log entry per rig, not one per frame.
    f.gw.step(5);
    EXPECT_EQ(fixed.transform().position(), Vec3(3, 2, 30));
    EXPECT_EQ(cinematic.transform().position(), Vec3(0, 1, 10));
    EXPECT_EQ(log.count("Tarn_FixedCamera"), 1);
    EXPECT_EQ(log.count("Tarn_CinematicCamera"), 1);
}

}  // namespace
