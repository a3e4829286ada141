/*
 * Checks the rotation, smoothing, random and colour helpers against values worked out by hand.
 * Angles are in degrees, and results are compared within small tolerances because they pass
 * through float quaternions and trigonometry. The smoothing tests feed each result into the next
 * call along with a velocity that the function updates. The random test drives two generators from
 * one seed in lockstep.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/Expect.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace engine;
using testing_support::expectNear;

namespace {


TEST(MathTest, EulerAnglesRoundTripIntoZeroTo360) {
    // One rotation has several sets of angles, so the inputs are chosen to come back in a single
    // form: x stays within 90 degrees of level, as 300 does, being -60. Negative angles gain a
    // turn (-10 becomes 350) and 450 loses one.
    struct Case { Vec3 in, out; };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 450, 0}, {0, 90, 0}},
        {{45, 180, 0}, {45, 180, 0}},
        {{0, 0, 270}, {0, 0, 270}},
        {{89, 10, 0}, {89, 10, 0}},
        {{300, 200, 100}, {300, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        const Vec3 e = math::eulerAngles(math::euler(c.in));
        expectNear(e, c.out, 2e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            // The range is half open: a full turn has to read as 0, not 360.
            EXPECT_LT(e[i], 360.0f);
        }
    }
}

TEST(MathTest, EulerAppliesZThenXThenY) {
    // z 90 turns X onto Y; then x 90 turns Y onto Z; then y 90 turns Z onto X.
    expectNear(math::euler(90, 90, 90) * Vec3(1, 0, 0), Vec3(1, 0, 0));
    // A turn of y 90 takes forward to the right in a left-handed, Y-up world.
    expectNear(math::euler(0, 90, 0) * math::kForward, math::kRight);
    // x 90 pitches forward down.
    expectNear(math::euler(90, 0, 0) * math::kForward, Vec3(0, -1, 0));
    // Products compose right operand first.
    const Quat a = math::euler(0, 90, 0), b = math::euler(90, 0, 0);
    // Here b takes forward to down, and a, a turn about the vertical, leaves it there: (0, -1, 0).
    // With the order reversed, forward would go to the right and stay there.
    expectNear((a * b) * math::kForward, a * (b * math::kForward));
}

TEST(MathTest, LookRotationPointsForwardAlongTheDirection) {
    // Straight up and straight down are parallel to the world's up axis, where a cross product
    // with it vanishes; the finite check below catches a division by that zero. The lengths differ
    // because the direction need not be normalized.
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}, {-3, 0.5f, 2}};
    for (const Vec3& d : dirs) {
        const Quat q = math::lookRotation(d);
        expectNear(q * math::kForward, glm::normalize(d));
        EXPECT_TRUE(math::isFinite(q));
    }
    // A zero direction has no heading, so it must give a rotation that leaves forward alone.
    const Quat zero = math::lookRotation(Vec3(0));
    expectNear(zero * math::kForward, math::kForward);
}

TEST(MathTest, SmoothingFormsMatchHandComputedValues) {
    struct Case { const char* name; float got, want; };
    // The limits and the wrap are the points of interest. From 350 to 10 is 20 the short way, not
    // -340, so half of it gives 360, which lerpAngle leaves unwrapped. pingPong(4, 3) has gone 1
    // past the end and come back to 2.
    const Case cases[] = {
        {"moveTowards within", math::moveTowards(1.0f, 1.5f, 1.0f), 1.5f},
        {"moveTowards step", math::moveTowards(1.0f, 5.0f, 1.0f), 2.0f},
        {"moveTowards down", math::moveTowards(5.0f, 1.0f, 0.5f), 4.5f},
        {"lerp", math::lerp(2.0f, 4.0f, 0.25f), 2.5f},
        {"lerp limited", math::lerp(2.0f, 4.0f, 3.0f), 4.0f},
        {"lerp negative", math::lerp(2.0f, 4.0f, -1.0f), 2.0f},
        {"clamp", math::clamp(5.0f, 0.0f, 3.0f), 3.0f},
        {"smoothStep 0.5", math::smoothStep(0.0f, 10.0f, 0.5f), 5.0f},
        {"smoothStep 0.25", math::smoothStep(0.0f, 10.0f, 0.25f), 10.0f * (3 * 0.0625f - 2 * 0.015625f)},
        {"smoothStep over", math::smoothStep(2.0f, 4.0f, 7.0f), 4.0f},
        {"deltaAngle wrap", math::deltaAngle(350.0f, 10.0f), 20.0f},
        {"deltaAngle back", math::deltaAngle(10.0f, 350.0f), -20.0f},
        {"moveTowardsAngle", math::moveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f},
        {"lerpAngle", math::lerpAngle(350.0f, 10.0f, 0.5f), 360.0f},
        {"inverseLerp", math::inverseLerp(10.0f, 20.0f, 12.5f), 0.25f},
        {"repeat", math::repeat(7.5f, 3.0f), 1.5f},
        {"pingPong", math::pingPong(4.0f, 3.0f), 2.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.name;
}

TEST(MathTest, RotateTowardsStepsByAtMostTheAngle) {
    const Quat from = math::identity(), to = math::euler(0, 90, 0);
    EXPECT_NEAR(math::angle(math::rotateTowards(from, to, 30), from), 30, 1e-2);
    // The two rotations are 90 degrees apart, so a step of 120 must stop at the target instead of
    // passing it.
    EXPECT_NEAR(math::angle(math::rotateTowards(from, to, 120), to), 0, 1e-2);
}

TEST(MathTest, CriticalSmoothingConvergesWithoutOvershootAndSnapsAtZeroTime) {
    // v is the velocity carried from call to call; it has to be reset before a new motion starts,
    // or the old speed leaks into it.
    float v = 0, x = 0;
    float prev = 0;
    for (int i = 0; i < 300; ++i) {
        x = math::smoothDamp(x, 10.0f, v, 0.3f, 1.0f / 60.0f);
        EXPECT_LE(x, 10.0f);
        EXPECT_GE(x, prev);
        prev = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    // After one smoothing time it has covered most of the way (a critically damped spring).
    v = 0;
    x = 0;
    // 18 frames of 1/60 s make the 0.3 s of smoothing time. A critically damped spring with rate
    // 2/0.3 would then stand at 1 - 3e^-2, about 0.59.
    for (int i = 0; i < 18; ++i) x = math::smoothDamp(x, 1.0f, v, 0.3f, 1.0f / 60.0f);
    EXPECT_GT(x, 0.5f);
    EXPECT_LT(x, 0.9f);
    // A smoothing time of zero reaches the target with no division by zero.
    v = 3;
    x = math::smoothDamp(0.0f, 4.0f, v, 0.0f, 0.02f);
    EXPECT_EQ(x, 4.0f);
    // The leftover speed must be cleared too, or the next call would carry x past a target it has
    // already reached.
    EXPECT_EQ(v, 0.0f);
    Vec3 vv(0);
    const Vec3 p = math::smoothDamp(Vec3(0), Vec3(1, 2, 3), vv, 0.0f, 0.02f);
    expectNear(p, Vec3(1, 2, 3));
    // No time passing changes nothing.
    v = 1;
    EXPECT_EQ(math::smoothDamp(2.0f, 4.0f, v, 0.5f, 0.0f), 2.0f);
}

TEST(MathTest, RandomFormsStayInTheirRangesAndRepeatFromTheSeed) {
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const int n = a.range(3, 7);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 7);
        // Integers exclude the upper bound, while the float range below may reach it. The bare
        // calls on b keep both generators at the same place in their sequences; dropping one would
        // break this comparison.
        EXPECT_EQ(n, b.range(3, 7));
        const float f = a.range(-2.0f, 2.0f);
        b.range(-2.0f, 2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 2.0f);
        const Vec3 p = a.insideUnitSphere();
        b.insideUnitSphere();
        EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
        // Saturation and value are pinned to 1 and the hue is free, so the largest channel must
        // equal the value.
        const Vec4 c = a.colorHSV(0, 1, 1, 1, 1, 1);
        b.colorHSV(0, 1, 1, 1, 1, 1);
        EXPECT_FLOAT_EQ(std::max({c.r, c.g, c.b}), 1.0f);  // full value
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(a.range(5, 5), 5);  // empty range
    // A reversed range is treated like an empty one and gives the first bound.
    EXPECT_EQ(a.range(5, 2), 5);
}

TEST(MathTest, HsvCornersMatchPrimaries) {
    expectNear(math::hsvToRgb(0, 1, 1), {1, 0, 0});
    expectNear(math::hsvToRgb(1.0f / 3, 1, 1), {0, 1, 0});
    expectNear(math::hsvToRgb(2.0f / 3, 1, 1), {0, 0, 1});
    // With no saturation the hue has no effect and each channel equals the value.
    expectNear(math::hsvToRgb(0.5f, 0, 0.5f), {0.5f, 0.5f, 0.5f});
}

}  // namespace
