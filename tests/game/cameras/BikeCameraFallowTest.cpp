/*
 * Drives the motorbike follow camera in a headless world and checks where it ends up, what it sees
 * and which view it is in. Every test but the last builds its own BikeCameraFixture, sets public
 * fields or posts input, advances the world with step or run, and then reads the rig, pivot and
 * lens transforms, so no state passes between tests or table cases. At rest the rig belongs at (0,
 * 2, -6) from the bike, and many expected positions are that offset scaled, turned or cut short.
 * Following is immediate in the first second of game time and eased after it, which decides how
 * long a test must run before it compares. The last test checks the aiming helper on a bare
 * transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/ui/ImageWidget.h"
#include "game/cameras/CameraAim.h"
#include "game/cameras/CameraImpactRelay.h"
#include "game/cameras/Tarn_UIDrag.h"
#include "tests/game/cameras/BikeCameraFixture.h"

using namespace engine;
using camera_test::BikeCameraFixture;
using game::CameraMode;

namespace {

// Euler angles may come back as 0 to 360, so the difference from 0 is folded to a signed angle: a
// roll of 345 reads as -15.
float signedPitch(const Transform& t) { return math::deltaAngle(0, t.eulerAngles().x); }
float signedRoll(const Transform& t) { return math::deltaAngle(0, t.eulerAngles().z); }

// The tolerance holds per axis, so the points may lie up to about 1.7 times as far apart as it
// says.
void expectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A collision record with one contact.
Collision hit(const Vec3& relativeVelocity, const Vec3& normal) {
    Collision c;
    c.relativeVelocity = relativeVelocity;
    c.contacts.push_back(ContactPoint{Vec3(0), normal, 0});
    return c;
}

TEST(BikeCameraFallow, ViewCycleVisitsTheEnabledViewsWhoseRigsExist) {
    struct Case {
        const char* name;
        bool useFixed, useCinematic, fixedRig, cinematicRig;
        // The expected mode after the first press of C, the second and so on, starting from TPS.
        std::vector<CameraMode> afterEachPress;
    };
    // The order is TPS, FIXED, CINEMATIC and round again. A view takes part only when its flag is
    // set and its rig exists; otherwise the press passes over it, as in "no fixed rig", where the
    // first press lands on CINEMATIC.
    const Case cases[] = {
        {"defaults: rig views off", false, false, true, true, {CameraMode::TPS, CameraMode::TPS}},
        {"both on", true, true, true, true, {CameraMode::FIXED, CameraMode::CINEMATIC, CameraMode::TPS, CameraMode::FIXED}},
        {"cinematic only", false, true, true, true, {CameraMode::CINEMATIC, CameraMode::TPS, CameraMode::CINEMATIC}},
        {"no fixed rig", true, true, false, true, {CameraMode::CINEMATIC, CameraMode::TPS}},
        {"no rigs at all", true, true, false, false, {CameraMode::TPS, CameraMode::TPS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeCameraFixture f;
        // Null when the case leaves the rig out. The switch below uses these pointers only for a
        // view the case expects, and such a case has that rig.
        game::Tarn_FixedCamera* fixed = c.fixedRig ? &f.addFixed({3, 2, 30}) : nullptr;
        game::Tarn_CinematicCamera* cinematic = c.cinematicRig ? &f.addCinematic() : nullptr;
        f.camera->useFixedCameraMode = c.useFixed;
        f.camera->useCinematicCameraMode = c.useCinematic;
        f.gw.step();
        for (CameraMode expected : c.afterEachPress) {
            f.pressC();
            // Stops here on a mismatch, because the outcome of later presses depends on the mode
            // this one reached.
            ASSERT_EQ(f.camera->cameraMode, expected);
            EXPECT_EQ(f.camera->lastCameraMode, expected);  // re-rigged in the same after-frame step
            // The rig changes parent with the view: none in TPS, the fixed rig itself, or the
            // pivot inside the cinematic rig.
            const Transform* holder = f.rig->transform().parent();
            switch (expected) {
                case CameraMode::TPS: EXPECT_EQ(holder, nullptr); break;
                case CameraMode::FIXED: EXPECT_EQ(holder, &fixed->transform()); break;
                case CameraMode::CINEMATIC: EXPECT_EQ(holder, &*cinematic->pivot); break;
            }
            // Checked after each press, so the fixed rig must also stop tracking when its view is
            // left, not just start when it is entered.
            if (fixed != nullptr) {
                EXPECT_EQ(fixed->canTrackNow, expected == CameraMode::FIXED);
            }
        }
        // With neither view enabled, presses must not advance the index, or enabling a view later
        // would start from the middle of the cycle.
        if (!c.useFixed && !c.useCinematic) {
            EXPECT_EQ(f.camera->cycleIndex, 0);
        }
    }
}

TEST(BikeCameraFallow, EnteringTheRigViewsSetsTheirFieldOfView) {
    BikeCameraFixture f;
    // This point is about 30.2 m from the bike's origin (the root of 9 + 4 + 900), a little over
    // the round 30 m used for the expected zoom, hence the wide tolerance there.
    f.addFixed({3, 2, 30});
    f.addCinematic().gameObject();
    f.camera->useFixedCameraMode = f.camera->useCinematicCameraMode = true;
    f.gw.step();
    f.pressC();
    ASSERT_EQ(f.camera->cameraMode, CameraMode::FIXED);
    // The fixed rig zooms by the distance it measured: 30 m of 50 gives 60 + 0.9 x (20 - 60).
    EXPECT_NEAR(f.camera->desiredFieldOfView, 24, 0.5f);
    f.pressC();
    ASSERT_EQ(f.camera->cameraMode, CameraMode::CINEMATIC);
    EXPECT_FLOAT_EQ(f.camera->desiredFieldOfView, 60);  // the rig's targetFOV
    // The press sets only the desired value; the lens eases toward it, so it needs time before it
    // can be compared.
    f.gw.run(3);
    EXPECT_NEAR(f.lensCamera->fieldOfView(), 60, 0.1f);
    expectNear(f.eye(), f.bikeAt() + Vec3(0, 1, 10), 0.01f);  // ahead of the bike, on the rig's pivot
}

TEST(BikeCameraFallow, HiddenFromTheCinematicRigItFallsBackToTPSAndTheCycleWrapsFromThere) {
    BikeCameraFixture f;
    f.addFixed({3, 2, 30});
    f.addCinematic();
    f.camera->useFixedCameraMode = f.camera->useCinematicCameraMode = true;
    f.gw.step();
    f.pressC(), f.pressC();
    ASSERT_EQ(f.camera->cameraMode, CameraMode::CINEMATIC);
    // The box fills z 4.75 to 5.25, squarely between the bike at 0 and the cinematic rig at z =
    // 10, so only its layer keeps it from hiding the bike.
    f.box({0, 1, 5}, {4, 4, 0.5f}, 0);  // on "Default": not counted as hiding
    f.gw.step();
    ASSERT_EQ(f.camera->cameraMode, CameraMode::CINEMATIC);
    // The same size of box on the same line, now on the solid layer, so a single step is enough to
    // drop the view.
    f.box({0, 1, 6}, {4, 4, 0.5f});
    f.gw.step();
    EXPECT_EQ(f.camera->cameraMode, CameraMode::TPS);
    EXPECT_EQ(f.rig->transform().parent(), nullptr);
    // The fallback changes the mode but leaves the index at the cinematic entry. The next press
    // therefore wraps to 0, which is TPS again and looks like no change, and only the one after it
    // reaches FIXED.
    EXPECT_EQ(f.camera->cycleIndex, 2);
    f.pressC();
    EXPECT_EQ(f.camera->cameraMode, CameraMode::TPS);  // the cycle wrapped to 0
    f.pressC();
    EXPECT_EQ(f.camera->cameraMode, CameraMode::FIXED);
}

TEST(BikeCameraFallow, AutomaticChangeComesAtTheFirstStepPastTenSeconds) {
    BikeCameraFixture f;
    f.addFixed({3, 2, 30});
    f.camera->useFixedCameraMode = true;
    f.gw.run(10.5);
    ASSERT_EQ(f.camera->cameraMode, CameraMode::TPS);  // counted, but not switched on
    f.camera->useAutoChangeCamera = true;
    // The timer has already counted 10.5 s with the option off, so turning it on switches in the
    // very next step and restarts the count.
    f.gw.step();
    EXPECT_EQ(f.camera->cameraMode, CameraMode::FIXED);
    EXPECT_FLOAT_EQ(f.camera->autoChangeTimer, 0);
    f.gw.run(9.9);
    EXPECT_EQ(f.camera->cameraMode, CameraMode::FIXED);
    // 9.9 + 0.2 = 10.1 s since the last change. The cinematic view is not enabled, so the view
    // after FIXED is TPS.
    f.gw.run(0.2);
    EXPECT_EQ(f.camera->cameraMode, CameraMode::TPS);
}

TEST(BikeCameraFallow, ThirdPersonSitsBehindTheBikeCloserLowerAndFlatterWithSpeed) {
    struct Case {
        const char* name;
        float mps;            // the bike's velocity
        float smoothedSpeed;  // held: the camera's eased speed
        float distance, height, pitch, fieldOfView;
    };
    // Distance, height and pitch shrink by one common factor: 1 at rest, 0.875 at 50 km/h (6 x
    // 0.875 = 5.25) and 0.75 from 100 km/h. The last case moves at 144 km/h to show that the
    // factor stops there. The field of view widens from 55 to 75 meanwhile.
    const Case cases[] = {
        {"at rest", 0, 0, 6, 2, 7, 55},
        {"at 50 km/h", 50 / 3.6f, 75, 5.25f, 1.75f, 6.125f, 65},
        {"at 100 km/h and more", 40, 200, 4.5f, 1.5f, 5.25f, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeCameraFixture f;
        f.cruise(c.mps);
        f.camera->smoothedSpeed = c.smoothedSpeed;
        // Must come after cruise, which writes its own value here. Equal to the eased speed, it
        // leaves the easing nothing to close, so the value holds through the steps.
        f.control->speed = c.smoothedSpeed;
        f.gw.step(3);
        const Transform& r = f.rig->transform();
        // Measured from where the bike is now, since it has moved on during the steps.
        expectNear(r.position(), f.bikeAt() - Vec3(0, 0, c.distance) + Vec3(0, c.height, 0), 1e-3f);
        EXPECT_NEAR(signedPitch(r), c.pitch, 0.01f);
        EXPECT_NEAR(r.eulerAngles().y, 0, 0.01f);
        EXPECT_NEAR(f.camera->desiredFieldOfView, c.fieldOfView, 1e-3f);
    }
    BikeCameraFixture f;
    f.gw.run(3);
    EXPECT_NEAR(f.lensCamera->fieldOfView(), 55, 0.05f);
}

TEST(BikeCameraFallow, SidewaysSlideTiltsTheViewWithinItsLimit) {
    struct Case {
        float sideways;  // m/s along the bike's right
        float tilt, roll, lensX;
    };
    // The tilt grows with the square of the slide and against it: 0.6 x 0.5 x 0.5 = 0.15 and 0.6 x
    // 1 x 1 = 0.6, up to a limit of 30, which both 50 and 80 m/s reach. The roll is the negated
    // tilt held to 15, and the lens shifts by a tenth of the tilt, so -30 gives a roll of 15 and a
    // shift of -3.
    const Case cases[] = {
        {0.5f, -0.15f, 0.15f, -0.015f}, {1, -0.6f, 0.6f, -0.06f}, {50, -30, 15, -3}, {-50, 30, -15, 3}, {80, -30, 15, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sideways);
        BikeCameraFixture f;
        f.body->setVelocity({c.sideways, 0, 0});
        f.gw.run(4);
        EXPECT_NEAR(f.camera->tiltAngle, c.tilt, 1e-3f);
        EXPECT_NEAR(signedRoll(f.rig->transform()), c.roll, 0.01f);
        EXPECT_NEAR(f.lens->transform().localPosition().x, c.lensX, 1e-3f);  // the unclamped tilt
    }
}

TEST(BikeCameraFallow, HoldingBLooksBackAndReleasingEasesTheViewBehindAgain) {
    BikeCameraFixture f;
    // The key counts as held until the matching false is posted, so the view stays reversed across
    // the steps between.
    f.gw.input().postKey(Key::B, true);
    f.gw.step(2);
    // Within the first second of game time the view follows without easing.
    expectNear(f.rig->transform().position(), f.bikeAt() + Vec3(0, 2, 6), 1e-3f);
    // The camera faces against the bike's heading. The product is not quite -1 because the view
    // also pitches down a few degrees.
    EXPECT_LT(glm::dot(f.rig->transform().forward(), f.bike->transform().forward()), -0.9f);
    f.gw.input().postKey(Key::B, false);
    f.gw.step(2);
    expectNear(f.rig->transform().position(), f.bikeAt() + Vec3(0, 2, -6), 1e-3f);

    f.gw.run(1);  // from here on it eases
    f.gw.input().postKey(Key::B, true);
    f.gw.run(0.2);
    EXPECT_LT(f.rig->transform().position().z, 5);  // on its way round, not there at once
    f.gw.run(3);
    expectNear(f.rig->transform().position(), f.bikeAt() + Vec3(0, 2, 6), 0.01f);
    f.gw.input().postKey(Key::B, false);
    f.gw.run(3);
    expectNear(f.rig->transform().position(), f.bikeAt() + Vec3(0, 2, -6), 0.01f);
}

TEST(BikeCameraFallow, DragOnTheRelayElementOrbitsTheViewAndItSpringsBackAtSpeed) {
    BikeCameraFixture f;
    f.camera->useOrbitInTPSCameraMode = true;
    GameObject& area = f.gw.create("OrbitDrag");
    auto& w = area.addComponent<ImageWidget>();
    // The anchors span the right half of the screen at full height with no margins, so a drag from
    // x = 1000 starts on the element and one from x = 300 does not.
    w.anchorMin = Vec2(0.5f, 0), w.anchorMax = Vec2(1, 1), w.offsetMin = w.offsetMax = Vec2(0);
    area.addComponent<game::Tarn_UIDrag>().Came = *f.camera;
    // Runs past the first second, so that the view eases onto the orbit below rather than jumping
    // to it.
    f.gw.run(1.5);

    camera_test::dragPointer(f.gw, 0, {1000, 360}, {900, 380});
    EXPECT_FLOAT_EQ(f.camera->orbitX, -100 * 7.5f * 0.02f);
    // A downward drag lowers the value: 20 pixels x 5 x 0.02 = 2, with the sign reversed.
    EXPECT_FLOAT_EQ(f.camera->orbitY, -20 * 5 * 0.02f);
    f.gw.run(3);  // at rest the orbit stays as dragged, and the view eases onto it
    const Vec3 back = f.rig->transform().position() - f.bikeAt();
    // The height is dropped so that only the swing round the bike is measured, from straight
    // behind it; it must equal the dragged -15 degrees.
    EXPECT_NEAR(math::signedAngle(Vec3(0, 0, -1), Vec3(back.x, 0, back.z), math::kUp), -15, 0.2f);

    // A drag on the left half reaches no orbit.
    camera_test::dragPointer(f.gw, 1, {300, 360}, {200, 360});
    EXPECT_FLOAT_EQ(f.camera->orbitX, -15);

    f.cruise(10);
    // Starts the eased speed high, so the wait before the spring-back counts from here and not
    // from some point while the speed builds up.
    f.camera->smoothedSpeed = 30;
    f.gw.run(1.9);
    EXPECT_FLOAT_EQ(f.camera->orbitX, -15);
    // At 1.9 s the full orbit was still there and by 2.1 s it is exactly 0: after about two
    // seconds at speed it is cleared outright, not faded.
    f.gw.run(0.2);
    EXPECT_FLOAT_EQ(f.camera->orbitX, 0);
    EXPECT_FLOAT_EQ(f.camera->orbitY, 0);
}

TEST(BikeCameraFallow, OrbitOffsetsTakeEffectOnlyWhenEnabledAndAModeChangeClearsThem) {
    BikeCameraFixture f;
    f.addCinematic();
    f.camera->useCinematicCameraMode = true;
    f.gw.step();
    // Calls the handler directly, without the relay element: 200 x 7.5 x 0.02 = 30 and 2000 x 5 x
    // 0.02 = 200, positive because the drag goes up.
    f.camera->OnDrag(DragEventData{0, {0, 0}, {200, -2000}});
    f.gw.step();
    EXPECT_FLOAT_EQ(f.camera->orbitX, 30);
    EXPECT_FLOAT_EQ(f.camera->orbitY, 200);  // kept unclamped while the orbit is off
    expectNear(f.rig->transform().position(), f.bikeAt() + Vec3(0, 2, -6), 1e-3f);
    f.camera->useOrbitInTPSCameraMode = true;
    f.gw.step();
    EXPECT_FLOAT_EQ(f.camera->orbitY, 80);  // clamped after its first use
    f.pressC();
    EXPECT_FLOAT_EQ(f.camera->orbitX, 0);
    EXPECT_FLOAT_EQ(f.camera->orbitY, 0);
}

TEST(BikeCameraFallow, ReversingAtSpeedKeepsTheOrbitBehindTheHeading) {
    BikeCameraFixture f;
    f.camera->useOrbitInTPSCameraMode = true;
    // Leaves an orbit of 30 degrees, so the 0 expected after the steps shows that reversing
    // cleared it.
    f.camera->OnDrag(DragEventData{0, {0, 0}, {200, 0}});
    f.control->Backward = true;
    f.control->speed = 5;
    f.body->setVelocity({0, 0, -2});
    f.gw.step(2);
    EXPECT_FLOAT_EQ(f.camera->orbitX, 0);
    const float s = f.camera->speedFactor();
    // Makes sure the speed really shortens the view here; at a factor of 1 the placement below
    // would match the one at rest and prove less.
    ASSERT_LT(s, 1);
    expectNear(f.rig->transform().position(), f.bikeAt() + Vec3(0, 2 * s, -6 * s), 1e-3f);
}

TEST(BikeCameraFallow, OnlyASolidOccluderFirstOnTheLinePullsTheViewInFrontOfIt) {
    struct Case {
        const char* name;
        bool wall, volumeFirst, bikePartFirst, occlusion = true;
        uint32_t mask = Layers::kAll;
        bool pulled;
    };
    // Only the nearest hit on the line counts. When that is a trigger volume or a part of the
    // bike, the wall behind it is not looked for and the view keeps its full distance.
    const Case cases[] = {
        {"a wall", true, false, false, true, Layers::kAll, true},
        {"a trigger volume before the wall", true, true, false, true, Layers::kAll, false},
        {"a part of the bike before the wall", true, false, true, true, Layers::kAll, false},
        {"occlusion off", true, false, false, false, Layers::kAll, false},
        {"the wall's layer not in the mask", true, false, false, true, ~(1u << camera_test::kSolidLayer), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BikeCameraFixture f;
        f.camera->useOcclusion = c.occlusion;
        f.camera->occlusionLayerMask = c.mask;
        // Centred at -3.25 and 0.5 deep, so the near face is at z = -3, halfway along the line,
        // where its height is 1. The view stops 0.2 m short of that face.
        if (c.wall) f.box({0, 1, -3.25f}, {6, 6, 0.5f});
        if (c.volumeFirst) f.box({0, 1, -1.5f}, {6, 6, 0.5f}, 2, true);
        if (c.bikePartFirst) {
            GameObject& tail = f.gw.create("Tail", &f.bike->transform());
            // The part spans z -0.7 to -1.3 and height -0.2 to 0.8, and the line passes z = -1 at
            // a height of 0.33, so it is hit before the wall. The fixture's seat starts at height
            // 0.6 and stays clear of the line.
            tail.transform().setLocalPosition({0, 0.3f, -1});
            tail.addComponent<BoxCollider>().setSize({1, 1, 0.6f});
        }
        f.gw.step(2);
        // The line from the bike's origin to (0, 2, -6) meets the wall's face at z = -3.
        const Vec3 pulledTo = Vec3(0, 1, -3) + Vec3(0, 0, 0.2f);
        expectNear(f.rig->transform().position(), c.pulled ? pulledTo : Vec3(0, 2, -6), 1e-3f);
    }
}

TEST(BikeCameraFallow, AnImpactFromStrengthFiveKicksTheCameraAndSettles) {
    struct Case {
        Vec3 relativeVelocity;
        Vec3 normal;
        bool applied;
    };
    // The limit is inclusive: exactly 5 kicks and 4.99 does not. A velocity that is not a number
    // must count as no impact, or it would spread into the camera's offsets.
    const Case cases[] = {
        {{5, 0, 0}, {1, 0, 0}, true},
        {{4.99f, 0, 0}, {1, 0, 0}, false},
        {{8, 0, 6}, {1, 0, 0}, true},    // |v| 10 x cos 36.9: 8
        {{0, 20, 0}, {0, 1, 0}, false},  // along the camera's up: no kick
        {{std::nanf(""), 0, 0}, {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relativeVelocity.x);
        BikeCameraFixture f;
        // Lets the view settle first, so that the movement measured later comes from the kick
        // alone.
        f.gw.run(1.5);
        const Vec3 restEye = f.eye();
        f.camera->Collision(hit(c.relativeVelocity, c.normal));
        EXPECT_EQ(f.camera->impactWobble, c.applied ? 10.0f : 0.0f);
        EXPECT_EQ(glm::length(f.camera->impactOffset) > 0, c.applied);
        if (!c.applied) continue;
        f.gw.step(3);
        EXPECT_GT(glm::length(f.eye() - restEye), 0.05f);  // the pivot jumped
        f.gw.run(3);
        EXPECT_LT(glm::length(f.camera->impactOffset), 1e-3f);
        EXPECT_LT(glm::length(f.pivot->transform().localPosition()), 1e-3f);
        EXPECT_LT(math::angle(f.pivot->transform().localRotation(), math::identity()), 0.05f);
        // The wobble counts down from 10 and may end slightly below zero, so it is not compared
        // with 0 exactly.
        EXPECT_LE(f.camera->impactWobble, 0);
        EXPECT_NEAR(f.lensCamera->fieldOfView(), 55, 0.1f);
    }
}

TEST(BikeCameraFallow, ImpactsOutsideTheVisibleThirdPersonViewAreIgnored) {
    BikeCameraFixture f;
    f.addCinematic();
    f.camera->useCinematicCameraMode = true;
    f.gw.step();
    // The view is still TPS here, so this flag alone has to block an impact four times the limit.
    f.camera->isRendering = false;
    f.camera->Collision(hit({20, 0, 0}, {1, 0, 0}));
    f.camera->isRendering = true;
    // Only the cinematic view is enabled, so one press leaves TPS, and the impact after it arrives
    // with the camera visible but in the wrong view.
    f.pressC();
    f.camera->Collision(hit({20, 0, 0}, {1, 0, 0}));
    f.camera->Collision(Collision{});  // no contact point
    EXPECT_EQ(f.camera->impactWobble, 0);
}

TEST(BikeCameraFallow, TheBikesOwnCollisionsReachTheKickThroughTheRelay) {
    BikeCameraFixture f;
    f.bike->addComponent<game::CameraImpactRelay>().camera = *f.camera;
    f.box({0, 0.8f, 3}, {6, 3, 0.5f});
    f.gw.run(1.2);
    f.body->setVelocity({0, 0, 12});
    // The seat's front at 0.6 m has 2.15 m to go to the wall face at z = 2.75, about 0.18 s at 12
    // m/s. The rest of the half second is short enough for the wobble, which starts at 10, to be
    // still above 5.
    f.gw.run(0.5);
    EXPECT_GT(f.camera->impactWobble, 5);
}

TEST(BikeCameraFallow, FollowsOnlyABikeWithABodyAndRemoveTargetLeavesTheRigWhereItStood) {
    // Created before the fixture, so that messages logged while the scene is built are captured as
    // well.
    LogCapture log;
    BikeCameraFixture f;
    f.rig->transform().setPosition({50, 5, 50});
    f.camera->playerCar = nullptr;
    f.gw.step(3);
    EXPECT_EQ(f.rig->transform().position(), Vec3(50, 5, 50));
    // The object has no BikeControl, so the target stays null and the rig is not moved.
    f.camera->SetTarget(&f.gw.create("NotABike"));
    f.gw.step(2);
    EXPECT_EQ(f.camera->playerCar.get(), nullptr);
    EXPECT_EQ(f.rig->transform().position(), Vec3(50, 5, 50));

    GameObject& bare = f.gw.create("BareBike");  // a controller but no body
    game::BikeControl& bareControl = bare.addComponent<game::BikeControl>();
    f.camera->SetTarget(&bare);
    f.gw.step(2);
    // The controller is accepted as the target at once, but without a body the rig must not be
    // placed from it.
    EXPECT_EQ(f.camera->playerCar.get(), &bareControl);
    EXPECT_EQ(f.rig->transform().position(), Vec3(50, 5, 50));
    bare.addComponent<RigidBody>().setUseGravity(false);
    f.gw.step(2);  // taken again in the next frame step
    expectNear(f.rig->transform().position(), Vec3(0, 2, -6), 1e-3f);
    EXPECT_EQ(log.count("BikeCameraFallow"), 0);  // a missing bike is not reported

    f.camera->SetTarget(f.bike);
    f.bike->transform().setPosition({10, 0, 0});
    f.gw.step(2);
    expectNear(f.rig->transform().position(), Vec3(10, 2, -6), 1e-3f);
    // The rig keeps its last place, and moving the bike on to x = 20 shows that it is no longer
    // followed.
    f.camera->RemoveTarget();
    f.bike->transform().setPosition({20, 0, 0});
    f.gw.step(2);
    expectNear(f.rig->transform().position(), Vec3(10, 2, -6), 1e-3f);
}

TEST(BikeCameraFallow, AnInactiveBikeFreezesThePlacementButNotTheEasing) {
    BikeCameraFixture f;
    f.gw.step(2);
    const Vec3 before = f.rig->transform().position();
    f.bike->setActive(false);
    f.bike->transform().setPosition({0, 0, 30});
    // The value survives because placement is frozen; an active bike at rest would have it set
    // back to 55. The lens still eases toward it.
    f.camera->desiredFieldOfView = 40;
    f.gw.run(3);
    EXPECT_EQ(f.rig->transform().position(), before);
    EXPECT_NEAR(f.lensCamera->fieldOfView(), 40, 0.1f);
}

TEST(BikeCameraFallow, AViewSetToAMissingRigStopsOnlyThatStepAndIsLoggedOnce) {
    LogCapture log;
    BikeCameraFixture f;
    f.gw.step(2);
    const Vec3 before = f.rig->transform().position();
    // The mode is set directly, so the check that lets the C cycle pass over a missing rig does
    // not apply.
    f.camera->ChangeCamera(int(CameraMode::FIXED));
    f.bike->transform().setPosition({0, 0, 30});
    f.gw.step(5);
    EXPECT_EQ(f.rig->transform().position(), before);
    // Five steps met the missing rig but logged it once, so a lasting fault does not flood the
    // log.
    EXPECT_EQ(log.count("fixedCamera"), 1);
    f.camera->ChangeCamera(int(CameraMode::TPS));
    f.gw.step(2);
    // Back in TPS the camera resumes from the bike's new place: 30 - 6 = 24.
    expectNear(f.rig->transform().position(), Vec3(0, 2, 24), 1e-3f);
}

TEST(BikeCameraFallow, ToggleCameraHidesAndShowsTheCameraObject) {
    BikeCameraFixture f;
    f.gw.step(2);
    f.camera->ToggleCamera(false);
    f.bike->transform().setPosition({0, 0, 10});
    f.gw.step(2);
    EXPECT_FALSE(f.lens->activeSelf());
    expectNear(f.rig->transform().position(), Vec3(0, 2, 4), 1e-3f);  // still placed
    f.camera->ToggleCamera(true);
    f.gw.step();
    EXPECT_TRUE(f.lens->activeSelf());
    // Hiding deactivates only the camera object while the rig keeps following, so on return the
    // eye is already at the new place, 10 - 6 = 4.
    expectNear(f.eye(), Vec3(0, 2, 4), 0.05f);
}

TEST(BikeCameraFallow, ABikeStraightBelowKeepsTheLastHeading) {
    BikeCameraFixture f;
    // A heading other than 0, so that losing it and falling back to no rotation would show up.
    f.bike->transform().setEulerAngles({0, 40, 0});
    f.gw.step(2);
    ASSERT_NEAR(f.rig->transform().eulerAngles().y, 40, 0.01f);
    // Puts the camera exactly above the bike, where the direction to it has no horizontal part to
    // take a heading from.
    f.camera->TPSDistance = 0;
    f.gw.step(2);
    const Transform& r = f.rig->transform();
    EXPECT_TRUE(math::isFinite(r.rotation()));
    EXPECT_NEAR(r.eulerAngles().y, 40, 0.01f);
    expectNear(r.position(), Vec3(0, 2, 0), 1e-3f);
}

TEST(CameraAim, LookAtKeepsTheRotationWhenThePointGivesNoHeading) {
    struct Case {
        const char* name;
        Vec3 point;
        bool turns;
    };
    const Case cases[] = {
        {"ahead to the right", {5, 0, 5}, true},
        {"at the camera", {0, 0, 0}, false},
        {"straight below", {0, -10, 0}, false},
        {"straight above", {0, 10, 0}, false},
        {"not finite", {std::nanf(""), 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestWorld tw;
        Transform& t = tw.create("Eye").transform();
        // A start that differs from both no rotation and the expected 45 degrees, so keeping it,
        // resetting it and turning can be told apart.
        const Quat start = math::euler(10, 20, 0);
        t.setRotation(start);
        game::CameraAim::lookAt(t, c.point);
        if (c.turns) {
            // From the origin, a point 5 m right and 5 m ahead lies at a yaw of 45 degrees.
            EXPECT_NEAR(t.eulerAngles().y, 45, 0.01f);
        } else {
            EXPECT_LT(math::angle(t.rotation(), start), 1e-3f);
        }
    }
}

}  // namespace
