/*
 * Tests how an animator runs its controller: state time, cross-fades, triggers, exit times, damped
 * floats, root motion and blend trees. A test builds a controller in code, gives it to a humanoid
 * character, sets parameters and steps the world by whole frames of 1/60 s. Parameters set between
 * steps take effect in the next step, so expected values are mostly frame counts times the frame
 * length. The clips hold still or move in a straight line, which lets the results be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "content/animation/HumanoidClips.h"
#include "engine/animation/BlendTree.h"
#include "tests/engine/animation/AnimationFixture.h"

using namespace engine;
using animation_test::AnimationFixture;

namespace {

// A fixed step makes times exact to state: 30 frames are 0.5 s, which is also a normalized time of
// 0.5 in a one-second clip.
constexpr float kFrame = 1.0f / 60.0f;

// One key at time 0 gives a pose that does not change and no root motion, so only the clip's
// length and looping can affect a test.
std::shared_ptr<AnimationClip> still(const std::string& name, float length, bool loop) {
    auto c = std::make_shared<AnimationClip>(name, length, loop);
    c->addEulerKey(HumanBone::Spine, 0, Vec3(0));
    return c;
}

// Two looping one-second states "A" and "B", a bool "Go" leading from A to B in 0.25 s,
// a trigger "Back" from any state to A, and a float "F".
std::shared_ptr<AnimatorController> twoStates() {
    // Both clips last one second, so in these states normalized time equals seconds. "N" starts at
    // 3 rather than 0 so that a test can tell a default taken from the controller from an empty
    // value.
    auto c = std::make_shared<AnimatorController>("two");
    c->addBool("Go");
    c->addTrigger("Back");
    c->addFloat("F");
    c->addInt("N", 3);
    c->addState("A", still("a", 1, true));
    c->addState("B", still("b", 1, true));
    c->addTransition("A", "B").when("Go", AnimatorConditionMode::If).duration(0.25f);
    c->addAnyStateTransition("A").when("Back", AnimatorConditionMode::If).duration(0);
    return c;
}

// Each test gets a scene of its own, with the animation system already added by the fixture's
// constructor.
class AnimatorTest : public ::testing::Test, protected AnimationFixture {};

// Expected time is frames / 60 * state speed * animator speed / clip length. For the third row
// that is 90 / 60 * 2 * 1 / 1 = 3.
TEST_F(AnimatorTest, NormalizedTimeAdvancesWithSpeedAndIsNotWrapped) {
    struct Case {
        float clipLength;
        bool loop;
        float stateSpeed;
        float animatorSpeed;
        int frames;
        float expected;
    };
    const Case cases[] = {
        {1, true, 1, 1, 150, 2.5f},   // third cycle, not wrapped to 0.5
        {2, true, 1, 1, 60, 0.5f},
        {1, true, 2, 1, 90, 3.0f},    // state speed
        {1, true, 1, 0.5f, 60, 0.5f}, // animator speed
        {1, false, 1, 1, 90, 1.5f},   // a clip played once keeps counting past its end
        {1, true, 1, 0, 60, 0.0f},    // speed 0 holds
    };
    for (const Case& c : cases) {
        // A new scene for each row keeps the characters of earlier rows from being stepped along.
        AnimationFixture f;
        auto ctl = std::make_shared<AnimatorController>();
        ctl->addState("S", still("s", c.clipLength, c.loop), c.stateSpeed);
        Animator& a = f.character(ctl);
        a.setSpeed(c.animatorSpeed);
        f.tw.step(c.frames, kFrame);
        EXPECT_NEAR(a.normalizedTime(), c.expected, 1e-3f)
            << "length " << c.clipLength << " speeds " << c.stateSpeed << "/" << c.animatorSpeed;
        EXPECT_EQ(a.currentStateName(), "S");
    }
}

// The step that sees "Go" starts the fade at zero, and B's time begins with the frame after it. Of
// the 46 frames in all, A has therefore run 30 + 1 + 12 = 43 at the middle check, and B has run 12
// + 3 = 15 at the end, which is just the 0.25 s of the fade.
TEST_F(AnimatorTest, ATransitionReportsTheSourceStateUntilItEnds) {
    Animator& a = character(twoStates());
    tw.step(30, kFrame);
    a.setBool("Go", true);
    tw.step(1, kFrame);
    EXPECT_TRUE(a.isInTransition());
    EXPECT_EQ(a.currentStateName(), "A");
    EXPECT_EQ(a.nextStateName(), "B");
    tw.step(12, kFrame);  // 0.2 s into the 0.25 s cross-fade
    EXPECT_EQ(a.currentStateName(), "A");
    EXPECT_NEAR(a.normalizedTime(), 43 * kFrame, 1e-3f) << "the source's own time goes on";
    tw.step(3, kFrame);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_EQ(a.currentStateName(), "B");
    EXPECT_EQ(a.nextStateName(), "");
    EXPECT_NEAR(a.normalizedTime(), 15 * kFrame, 1e-3f) << "the destination started with the fade";
}

// Five frames after "Go" the 0.25 s fade is still under way. Forcing the time drops the source at
// once, without a step, and the given time applies to B, which then runs on from there: 30 frames
// later it is at 0.5.
TEST_F(AnimatorTest, ForcingNormalizedTimeEndsATransitionAtItsDestination) {
    Animator& a = character(twoStates());
    tw.step(10, kFrame);
    a.setBool("Go", true);
    tw.step(5, kFrame);
    ASSERT_TRUE(a.isInTransition());
    a.forceStateNormalizedTime(0);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_EQ(a.currentStateName(), "B");
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    tw.step(30, kFrame);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-3f);

    // Outside a transition it only moves the current state's time.
    a.forceStateNormalizedTime(0);
    EXPECT_EQ(a.currentStateName(), "B");
    EXPECT_EQ(a.normalizedTime(), 0.0f);
}

// Without a time, play starts another state at 0 but leaves the current one running; with a time
// it also moves the current one. An unknown state or a layer other than 0 is logged and leaves the
// state as it was.
TEST_F(AnimatorTest, PlayCutsToAStateAndKeepsTheTimeOfTheCurrentOne) {
    Animator& a = character(twoStates());
    tw.step(30, kFrame);
    a.play("B");
    EXPECT_EQ(a.currentStateName(), "B");
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    tw.step(30, kFrame);
    a.play("B");
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-3f) << "already current: goes on";
    a.play("B", 0, 0.25f);
    EXPECT_EQ(a.normalizedTime(), 0.25f);
    // Created before the two bad calls so that it catches their messages.
    LogCapture log;
    a.play("Missing");
    a.play("A", 1);
    EXPECT_EQ(a.currentStateName(), "B");
    EXPECT_TRUE(log.contains("no state 'Missing'"));
    EXPECT_TRUE(log.contains("only layer 0"));
}

// The transition to A has no duration, so it is over within the step that takes it, with A at time
// 0. The 10 + 1 frames that follow give 11 / 60; a restart by the second trigger would have put
// the time back to 0.
TEST_F(AnimatorTest, TriggersAreUsedUpAndAnyStateTransitionsSkipTheirOwnTarget) {
    Animator& a = character(twoStates());
    a.play("B");
    a.setTrigger("Back");
    tw.step(1, kFrame);
    EXPECT_EQ(a.currentStateName(), "A");
    // getBool reads a trigger too, which is how the test sees whether it is still set.
    EXPECT_FALSE(a.getBool("Back")) << "the transition used the trigger";
    tw.step(10, kFrame);
    a.setTrigger("Back");
    tw.step(1, kFrame);
    EXPECT_NEAR(a.normalizedTime(), 11 * kFrame, 1e-3f) << "no restart into the state it is in";
    EXPECT_TRUE(a.getBool("Back")) << "an unused trigger stays set";
    a.resetTrigger("Back");
    EXPECT_FALSE(a.getBool("Back"));
}

// Both conditions and the exit time must hold in the same update. At 42 frames (0.7) the
// conditions hold but 0.75 is not reached; at 54 frames (0.9) the gear is wrong; at 55 frames
// (0.917) all agree. The last step shows that the transition can still be taken later in the
// cycle, not just in the frame that crosses 0.75.
TEST_F(AnimatorTest, ExitTimeAndConditionsGateATransition) {
    auto c = std::make_shared<AnimatorController>();
    c->addFloat("Speed");
    c->addInt("Gear");
    c->addState("Stand", still("s", 1, true));
    c->addState("Go", still("g", 1, true));
    c->addTransition("Stand", "Go")
        .when("Speed", AnimatorConditionMode::Greater, 0.5f)
        .when("Gear", AnimatorConditionMode::Equals, 2)
        .exitTime(0.75f)
        .duration(0);
    Animator& a = character(c);
    a.setFloat("Speed", 1);
    a.setInteger("Gear", 2);
    tw.step(42, kFrame);  // 0.7
    EXPECT_EQ(a.currentStateName(), "Stand");
    a.setInteger("Gear", 1);
    tw.step(12, kFrame);  // 0.9, past the exit time but a condition fails
    EXPECT_EQ(a.currentStateName(), "Stand");
    a.setInteger("Gear", 2);
    tw.step(1, kFrame);
    EXPECT_EQ(a.currentStateName(), "Go");
}

TEST_F(AnimatorTest, DampedFloatsApproachTheTargetAtTheRateGiven) {
    // Critical damping from rest: 1 - (1 + wt) e^(-wt) of the way, w = 2 / damping time.
    for (float damp : {0.1f, 0.25f, 0.5f}) {
        // A new animator for each damping time, since the damping carries its speed of change from
        // call to call and must start from rest.
        Animator& a = character(twoStates());
        a.setFloat("F", 0);
        // Twice the damping time, in frames: 12 for 0.1 s, 30 for 0.25 s, 60 for 0.5 s.
        const int frames = int(std::lround(2 * damp / kFrame));
        for (int i = 1; i <= frames; ++i) {
            // The call itself moves the value on by the frame time it is given; the world is not
            // stepped here.
            a.setFloat("F", 1, damp, kFrame);
            const float t = float(i) * kFrame;
            // Checked at one and at two damping times, where wt is 2 and 4 and the formula gives
            // about 0.594 and 0.908.
            if (i == frames / 2 || i == frames) {
                const float wt = 2 * t / damp;
                EXPECT_NEAR(a.getFloat("F"), 1 - (1 + wt) * std::exp(-wt), 0.02f) << "damp " << damp << " t " << t;
            }
        }
        EXPECT_LT(a.getFloat("F"), 1.0f) << "never overshoots";
    }
    Animator& a = character(twoStates());
    a.setFloat("F", 3, 0, kFrame);
    EXPECT_EQ(a.getFloat("F"), 3.0f) << "no damping time sets it at once";
    // Zero damping is decided before the zero frame time, so the value still jumps to its target.
    a.setFloat("F", 4, 0, 0);
    EXPECT_EQ(a.getFloat("F"), 4.0f) << "also in a frame of no time (a paused game)";
    a.setFloat("F", 5, 0.1f, 0);
    EXPECT_EQ(a.getFloat("F"), 4.0f) << "a damped value does not move in no time";
}

// Unknown names, a setter of the wrong type and values that are not numbers are all turned away
// without touching a parameter.
TEST_F(AnimatorTest, BadParameterUseIsReportedOnceAndChangesNothing) {
    Animator& a = character(twoStates());
    LogCapture log;
    a.setFloat("Nope", 1);
    a.setFloat("Nope", 2);
    EXPECT_EQ(log.count("no parameter 'Nope'"), 1);
    a.setFloat("Go", 1);
    EXPECT_FALSE(a.getBool("Go"));
    EXPECT_TRUE(log.contains("'Go' is not a Float"));
    // A value other than the default 0, so that the two rejected calls below could not pass by
    // resetting it.
    a.setFloat("F", 0.5f);
    a.setFloat("F", std::nanf(""));
    a.setFloat("F", 1, std::nanf(""), kFrame);
    EXPECT_EQ(a.getFloat("F"), 0.5f);
    EXPECT_EQ(a.getInteger("N"), 3) << "defaults come from the controller";
    // With the controller gone the getters still answer, with an empty state name and 0.
    a.setController(nullptr);
    EXPECT_EQ(a.currentStateName(), "");
    EXPECT_EQ(a.getFloat("F"), 0.0f);
    tw.step(3, kFrame);  // no controller: nothing runs, nothing breaks
}

// Records the root motion it is offered instead of letting the animator move the object.
class RootMotionReader : public Component {
public:
    // Sums the movement in world axes: for a character facing +X the walk adds up in x, though the
    // clip moves along its own +Z.
    Vec3 total{0};
    // The size of each frame's turn, added without a sign, so left and right turns do not cancel.
    float yaw = 0;
    // Having a component that overrides this is what makes the animator leave the object in place;
    // the frame's motion can then be read from the animator.
    void onAnimatorMove() override {
        Animator& a = *gameObject().getComponent<Animator>();
        total += a.deltaPosition();
        yaw += math::angle(a.deltaRotation(), math::identity());
    }
};

// Three characters walk the same clip: one is moved by its animator, one has a component that
// takes the motion, one has root motion off. After 1.5 s at 1.4 m/s the first has gone 2.1 m and
// the reader has been offered the same 2.1 m, while the other two objects stand where they
// started.
TEST_F(AnimatorTest, RootMotionMovesTheObjectUnlessAComponentTakesIt) {
    auto walk = std::make_shared<AnimatorController>();
    walk->addState("Walk", content::HumanoidClips::get().walk);

    Animator& self = character(walk, Vec3(0), 90, "Self");  // faces +X
    Animator& taken = character(walk, Vec3(0, 0, 5), 90, "Taken");
    auto& reader = taken.gameObject().addComponent<RootMotionReader>();
    Animator& off = character(walk, Vec3(0, 0, -5), 90, "Off");
    off.setApplyRootMotion(false);
    tw.step(90, kFrame);  // 1.5 s at 1.4 m/s, across a loop of the clip

    EXPECT_NEAR(self.transform().position().x, 2.1f, 0.01f);
    EXPECT_NEAR(self.transform().position().z, 0.0f, 0.01f);
    EXPECT_NEAR(self.velocity().x, 1.4f, 0.01f);
    EXPECT_NEAR(glm::length(taken.transform().position() - Vec3(0, 0, 5)), 0, 1e-6f);
    EXPECT_NEAR(reader.total.x, 2.1f, 0.01f);
    EXPECT_NEAR(glm::length(off.transform().position() - Vec3(0, 0, -5)), 0, 1e-6f);
}

TEST_F(AnimatorTest, ABlendTreeMixesClipsByParameters) {
    // The children differ in head angle, length and distance, so the test can see each of the
    // three being blended. Their head keys hold still, which makes the angle the same at whatever
    // time it is read.
    auto slow = std::make_shared<AnimationClip>("slow", 1, true);
    slow->addEulerKey(HumanBone::Head, 0, Vec3(0, 0, 0));
    slow->addRootKey(0, Vec3(0));
    slow->addRootKey(1, Vec3(0, 0, 1));
    auto fast = std::make_shared<AnimationClip>("fast", 0.5f, true);
    fast->addEulerKey(HumanBone::Head, 0, Vec3(0, 40, 0));
    fast->addRootKey(0, Vec3(0));
    fast->addRootKey(0.5f, Vec3(0, 0, 2));
    auto tree = std::make_shared<BlendTree>(BlendTree::oneD("Forward"));
    tree->add(slow, 0).add(fast, 1);
    auto c = std::make_shared<AnimatorController>();
    c->addFloat("Forward");
    c->addState("Move", tree);
    Animator& a = character(c);
    a.setFloat("Forward", 0.5f);
    tw.step(60, kFrame);
    // Half of each: the head turns 20 degrees and the cycle lasts 0.75 s, in which the
    // root travels half of each child's cycle (1 m and 2 m): 2 m/s.
    EXPECT_NEAR(math::angle(a.boneTransform(HumanBone::Head)->localRotation(), math::euler(0, 20, 0)), 0, 0.1f);
    // One second of a 0.75 s cycle is 1.333 cycles.
    EXPECT_NEAR(a.normalizedTime(), 1 / 0.75f, 1e-3f);
    EXPECT_NEAR(a.transform().position().z, 2.0f, 0.01f);
}

// The mix follows the parameter from one update to the next, also when it comes back to
// a value it had before or stays put.
TEST_F(AnimatorTest, ABlendTreeFollowsItsParameterEveryUpdate) {
    auto slow = std::make_shared<AnimationClip>("slow", 1, true);
    slow->addEulerKey(HumanBone::Head, 0, Vec3(0, 0, 0));
    auto fast = std::make_shared<AnimationClip>("fast", 1, true);
    fast->addEulerKey(HumanBone::Head, 0, Vec3(0, 40, 0));
    auto tree = std::make_shared<BlendTree>(BlendTree::oneD("Forward"));
    tree->add(slow, 0).add(fast, 1);
    auto c = std::make_shared<AnimatorController>();
    c->addFloat("Forward");
    c->addState("Move", tree);
    Animator& a = character(c);
    // 0.25 comes twice in a row for a parameter that stays put, and 0 returns at the end. One step
    // must be enough each time: 0.25 turns the head 10 degrees, 0.75 turns it 30.
    for (const float forward : {0.0f, 1.0f, 0.25f, 0.25f, 0.75f, 0.0f}) {
        a.setFloat("Forward", forward);
        tw.step(1, kFrame);
        EXPECT_NEAR(math::angle(a.boneTransform(HumanBone::Head)->localRotation(), math::euler(0, 40 * forward, 0)), 0,
                    0.1f)
            << "Forward " << forward;
    }
}

}  // namespace

namespace {

// Uses a bare TestWorld because AnimationFixture adds the system before a character can exist.
TEST(AnimationSystemTest, AnimatorsMadeBeforeTheSystemIsAddedAreRun) {
    testing_support::TestWorld tw;
    GameObject& o = tw.create("Early");
    Animator& a = content::buildHumanoidRig(o);
    auto c = std::make_shared<AnimatorController>();
    c->addState("S", std::make_shared<AnimationClip>("s", 1, true));
    a.setController(c);
    auto& system = tw.world().addSystem<AnimationSystem>(tw.world());
    EXPECT_EQ(system.animatorCount(), 1u);
    tw.step(30, kFrame);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-3f);
    // The count is of animators that run, so an inactive object drops out at once, without a step.
    o.setActive(false);
    EXPECT_EQ(system.animatorCount(), 0u);
}

}  // namespace
