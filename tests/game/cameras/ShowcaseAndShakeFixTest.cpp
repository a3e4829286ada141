/*
 * Checks the showcase camera that circles a vehicle, and the FixShake call of the hood and wheel
 * views. The showcase tests step a small world of their own and post pointer events: the orbit
 * spins by itself, a drag takes over and holds the spin, and the spin returns a second later. The
 * FixShake tests put a probe beside the view component to record the body's interpolation flag in
 * each physics step, then compare the whole sequence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/Tarn_CameraCarSelection.h"
#include "game/cameras/Tarn_HoodCamera.h"
#include "game/cameras/Tarn_WheelCamera.h"
#include "tests/game/cameras/CameraFixture.h"

using namespace engine;
using game::Tarn_CameraCarSelection;

namespace {

// The vehicle stands away from the world's origin, so an orbit around the origin would fail the
// distance checks. The eye is turned before the component is added because the orbit takes its
// starting pitch from that pose.
struct Showcase {
    Showcase() {
        centre = &gw.create("Vehicle");
        centre->transform().setPosition({2, 1, 3});
        GameObject& eye = gw.create("ShowcaseCamera");
        eye.transform().setEulerAngles({20, 30, 0});
        orbit = &eye.addComponent<Tarn_CameraCarSelection>();
        orbit->target = centre->transform();
    }
    // A drag anywhere on the screen (no widget there) by `delta` pixels, in one move.
    void drag(Vec2 delta) { camera_test::dragPointer(gw, 0, {640, 360}, Vec2(640, 360) + delta); }
    float distance() const { return glm::length(orbit->transform().position() - centre->transform().position()); }

    testing_support::GameWorld gw;
    GameObject* centre = nullptr;
    Tarn_CameraCarSelection* orbit = nullptr;
};

TEST(ShowcaseCamera, SpinsRoundItsTargetLookingAtItFromItsDistance) {
    Showcase s;
    s.gw.step();
    EXPECT_NEAR(s.orbit->orbitPitch, 20, 1e-3f);  // taken from its own pose at start
    const float yaw = s.orbit->orbitYaw;
    s.gw.run(4);
    EXPECT_NEAR(s.orbit->orbitYaw - yaw, 125 * 4, 3);  // 125 degrees a second, never wrapped
    EXPECT_GT(s.orbit->orbitYaw, 360);
    EXPECT_NEAR(s.distance(), 10, 1e-3f);
    const Vec3 toTarget = glm::normalize(s.centre->transform().position() - s.orbit->transform().position());
    EXPECT_GT(glm::dot(s.orbit->transform().forward(), toTarget), 0.9999f);
}

TEST(ShowcaseCamera, ADragTurnsItAtOnceHoldsTheSpinAndOneSecondLaterItSpinsAgain) {
    Showcase s;
    s.gw.run(0.5);
    s.gw.input().postPointer(0, {640, 360}, true);
    s.gw.step();
    // The press has a frame of its own and the yaw is read after it, so the next difference holds
    // the drag alone.
    const float yaw = s.orbit->orbitYaw;
    s.gw.input().postPointerMove(0, {650, 370});
    s.gw.step();
    // Ten pixels turn the yaw by 10 * 250 * 0.02 = 50 degrees and lower the pitch by 24, from 20
    // to -4, which is still inside the limits.
    EXPECT_NEAR(s.orbit->orbitYaw - yaw, 10 * 250 * 0.02f, 1e-3f);  // and no spin in this frame
    EXPECT_NEAR(s.orbit->orbitPitch, 20 - 10 * 120 * 0.02f, 1e-3f);
    EXPECT_FALSE(s.orbit->autoSpin);
    for (int i = 0; i < 30; ++i) {  // half a second of dragging keeps it held
        // The pointer swings by one pixel so that it keeps moving; the hold is timed from the last
        // drag.
        s.gw.input().postPointerMove(0, {650.0f + float(i % 2), 370});
        s.gw.step();
        ASSERT_FALSE(s.orbit->autoSpin) << i;
    }
    s.gw.input().postPointer(0, {650, 370}, false);
    s.gw.step();
    const float held = s.orbit->orbitYaw;
    // 0.9 s and then 0.15 s more bracket the one second wait from both sides.
    s.gw.run(0.9);
    EXPECT_FALSE(s.orbit->autoSpin);
    EXPECT_FLOAT_EQ(s.orbit->orbitYaw, held);
    s.gw.run(0.15);
    EXPECT_TRUE(s.orbit->autoSpin);
    s.gw.run(1);
    EXPECT_GT(s.orbit->orbitYaw, held + 100);
}

TEST(ShowcaseCamera, PitchStopsAtItsLimitsAndLosesAWholeTurnFirst) {
    struct Case {
        float pitch, clamped;
    };
    // One turn at most is taken off before the limits apply: 400 becomes 40, -400 becomes -40 and
    // stops at -20, while 721 becomes 361 and stops at 80, where removing two turns would give 1.
    const Case cases[] = {{400, 40}, {-400, -20}, {100, 80}, {-30, -20}, {45, 45}, {721, 80}};
    Showcase s;
    for (const Case& c : cases) EXPECT_FLOAT_EQ(s.orbit->clampPitch(c.pitch), c.clamped) << c.pitch;

    // Lets the orbit take its starting angles before the drags change them.
    s.gw.step();
    s.drag({0, 400});  // dragging upwards lowers the pitch
    EXPECT_FLOAT_EQ(s.orbit->orbitPitch, -20);
    s.drag({0, -1000});
    EXPECT_FLOAT_EQ(s.orbit->orbitPitch, 80);
    EXPECT_NEAR(s.distance(), 10, 1e-3f);
}

TEST(ShowcaseCamera, WithoutATargetItIsNotMoved) {
    Showcase s;
    s.orbit->target = nullptr;
    const Vec3 at = s.orbit->transform().position();
    s.gw.run(1);
    s.drag({50, 0});
    EXPECT_EQ(s.orbit->transform().position(), at);
}

// Records the body's interpolation as each physics step begins.
class InterpolationProbe : public Component {
public:
    // One entry per physics step, so after a clear the index counts the steps since then.
    std::vector<bool> seen;
    void fixedUpdate() override { seen.push_back(gameObject().getComponent<RigidBody>()->interpolate()); }
};

template <class Marker>
void expectOneStepWithoutInterpolation() {
    testing_support::GameWorld gw;
    GameObject& o = gw.create("View");
    RigidBody& body = o.addComponent<RigidBody>();
    body.setUseGravity(false);
    body.setInterpolate(true);
    auto& probe = o.addComponent<InterpolationProbe>();
    Marker& marker = o.addComponent<Marker>();
    // Frames of 0.02 s give one physics step each, so the frame counts here match the entries the
    // probe records. The first five let the components start and are then cleared away.
    gw.step(5, 0.02f);
    probe.seen.clear();
    marker.FixShake();
    gw.step(6, 0.02f);
    // The next step still runs smoothed; interpolation is off for the one after, then on.
    EXPECT_EQ(probe.seen, (std::vector<bool>{true, false, true, true, true, true}));
    EXPECT_TRUE(body.interpolate());

    GameObject& bare = gw.create("BareView");
    Marker& lone = bare.addComponent<Marker>();
    lone.FixShake();  // nothing to fix: it ends at once
    // Added only after FixShake was called without a body. Had the call stayed pending, it would
    // switch this body's interpolation off and a false would appear among the four entries.
    RigidBody& late = bare.addComponent<RigidBody>();
    late.setUseGravity(false);
    late.setInterpolate(true);
    auto& lateProbe = bare.addComponent<InterpolationProbe>();
    gw.step(4, 0.02f);
    EXPECT_EQ(lateProbe.seen, (std::vector<bool>{true, true, true, true}));
}

TEST(ShakeFix, HoodAndWheelViewsSwitchInterpolationOffForExactlyOnePhysicsStep) {
    {
        SCOPED_TRACE("hood");
        expectOneStepWithoutInterpolation<game::Tarn_HoodCamera>();
    }
    {
        SCOPED_TRACE("wheel");
        expectOneStepWithoutInterpolation<game::Tarn_WheelCamera>();
    }
}

}  // namespace
