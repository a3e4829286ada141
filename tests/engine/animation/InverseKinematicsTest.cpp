/*
 * Tests inverse kinematics at two levels: through the animator, where a component sets goals in
 * its onAnimatorIK callback during a world step, and through TwoBoneIK called directly on three
 * joints. The animator tests first step once to get the rest pose, measure a target from the
 * bones, add the component and step again. The later tests use one way of solving as the reference
 * for another: animator against direct call, limbs in a batch against limbs alone, hanging limbs
 * against world poses. For the last two, results must match to the bit.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/animation/HumanoidClips.h"
#include "engine/animation/TwoBoneIK.h"
#include "tests/engine/animation/AnimationFixture.h"

using namespace engine;
using animation_test::AnimationFixture;

namespace {

// Pins one goal to a target object in the inverse-kinematics pass.
class GoalToTarget : public Component {
public:
    // The right hand unless a test sets another.
    AvatarIKGoal goal = AvatarIKGoal::RightHand;
    // The callback uses this unchecked, so it has to be set before the next step after the
    // component is added.
    Ref<Transform> target;
    float positionWeight = 1;
    // Off by default, so a test of positions leaves the turn of the hand or foot to the animation.
    float rotationWeight = 0;
    // Counts passes, so a test can tell that the callback was not run at all from a pass that
    // moved nothing.
    int calls = 0;
    // Sets weights and target again in each pass, reading the target where it stands at that
    // moment; that is how a target moved earlier in the frame is followed without delay.
    void onAnimatorIK(int layer) override {
        ++calls;
        EXPECT_EQ(layer, 0);
        Animator& a = *gameObject().getComponent<Animator>();
        a.setIKPositionWeight(goal, positionWeight);
        a.setIKRotationWeight(goal, rotationWeight);
        a.setIKPosition(goal, target->position());
        a.setIKRotation(goal, target->rotation());
    }
};

// Moves its object round a circle every frame, before the animation phase.
class Orbit : public Component {
public:
    Vec3 centre{0};
    float radius = 0.2f;
    // In radians, growing by 3 a second.
    float angle = 0;
    void update() override {
        angle += 3 * time().deltaTime();
        transform().setPosition(centre + Vec3(std::cos(angle), std::sin(angle), 0) * radius);
    }
};

// The farthest the hand can get from the shoulder: both bones in a line.
float armLength() {
    const content::HumanoidProportions p;
    return p.upperArmLength + p.lowerArmLength;
}

class InverseKinematicsTest : public ::testing::Test, protected AnimationFixture {
protected:
    // Stands the character away from the origin, so that mixing up local and world positions would
    // show, and poses it at once because callers measure their targets from its bones.
    Animator& rig(float yaw = 0) {
        Animator& a = character(restController(), Vec3(2, 0, -1), yaw);
        tw.step();  // rest pose in place
        return a;
    }
    // Adds a target object and a component that pins the goal to it. Nothing moves until the next
    // step, so a caller can still change the returned component first.
    GoalToTarget& pin(Animator& a, AvatarIKGoal goal, const Vec3& at, const Quat& rotation = math::identity()) {
        GameObject& t = tw.create("Target");
        t.transform().setPositionAndRotation(at, rotation);
        auto& g = a.gameObject().addComponent<GoalToTarget>();
        g.goal = goal;
        g.target = &t.transform();
        return g;
    }
    // In world space, as goals are.
    Vec3 bone(Animator& a, HumanBone b) { return a.boneTransform(b)->position(); }
};

// The offsets are from the shoulder and cover the arm nearly stretched, nearly folded, crossing
// the body and reaching behind it. The solver may only turn joints, so besides the hand reaching
// its target the distances between the joints must stay those of the rig.
TEST_F(InverseKinematicsTest, HandGoalWithinReachIsMetToACentimetre) {
    const Vec3 offsets[] = {
        {0.3f, -0.2f, 0.3f},   // forward and out
        {0.0f, 0.0f, 0.45f},   // straight ahead at shoulder height
        {0.2f, 0.3f, 0.2f},    // raised
        {-0.3f, -0.1f, 0.2f},  // across the body
        {0.0f, -0.53f, 0.0f},  // nearly straight down, the rest direction
        {0.05f, -0.1f, 0.05f}, // folded close to the shoulder
        {0.0f, 0.0f, -0.4f},   // behind
    };
    for (const Vec3& offset : offsets) {
        // A new character for each offset, so each solve starts from the rest pose and has one
        // goal component.
        AnimationFixture f;
        Animator& a = f.character(restController(), Vec3(2, 0, -1));
        f.tw.step();
        // Measured from the posed shoulder, which makes the offset the true distance the arm has
        // to span.
        const Vec3 target = a.boneTransform(HumanBone::RightUpperArm)->position() + offset;
        GameObject& t = f.tw.create("Target");
        t.transform().setPosition(target);
        auto& g = a.gameObject().addComponent<GoalToTarget>();
        g.target = &t.transform();
        f.tw.step();
        const Vec3 hand = a.boneTransform(HumanBone::RightHand)->position();
        EXPECT_LT(glm::length(hand - target), 0.01f) << "offset " << offset.x << "," << offset.y << "," << offset.z;
        // Bone lengths are kept.
        const Vec3 elbow = a.boneTransform(HumanBone::RightLowerArm)->position();
        const Vec3 shoulder = a.boneTransform(HumanBone::RightUpperArm)->position();
        EXPECT_NEAR(glm::length(elbow - shoulder), content::HumanoidProportions{}.upperArmLength, 1e-4f);
        EXPECT_NEAR(glm::length(hand - elbow), content::HumanoidProportions{}.lowerArmLength, 1e-4f);
    }
}

// The targets lie from 0.6 m to over 3 m from the shoulder. The hand cannot arrive, so the test
// asks for the direction only: elbow and hand both lie on the line to the goal, and the hand is a
// full arm's length away.
TEST_F(InverseKinematicsTest, OutOfReachTheArmPointsAtTheGoal) {
    const Vec3 offsets[] = {{0, 0, 2}, {1, 1, 0}, {-3, -0.5f, 1}, {0, -0.6f, 0}};
    for (const Vec3& offset : offsets) {
        AnimationFixture f;
        Animator& a = f.character(restController());
        f.tw.step();
        const Vec3 shoulder = a.boneTransform(HumanBone::RightUpperArm)->position();
        GameObject& t = f.tw.create("Target");
        t.transform().setPosition(shoulder + offset);
        a.gameObject().addComponent<GoalToTarget>().target = &t.transform();
        f.tw.step();
        const Vec3 elbow = a.boneTransform(HumanBone::RightLowerArm)->position();
        const Vec3 hand = a.boneTransform(HumanBone::RightHand)->position();
        EXPECT_LT(math::angle(hand - shoulder, offset), 0.5f);
        EXPECT_LT(math::angle(elbow - shoulder, offset), 0.5f) << "the arm is straight";
        EXPECT_NEAR(glm::length(hand - shoulder), armLength(), 1e-3f);
    }
}

// Two characters play the same clip in the same place, one with four goals of weight zero. Any
// difference between their bones must then come from the inverse-kinematics pass.
TEST_F(InverseKinematicsTest, WeightZeroLeavesTheAnimatedPoseAlone) {
    auto walking = std::make_shared<AnimatorController>("walk");
    walking->addState("Walk", content::HumanoidClips::get().walk);
    Animator& plain = character(walking, Vec3(0), 0, "Plain");
    Animator& pinned = character(walking, Vec3(0), 0, "Pinned");
    // Both stay at the origin, so world positions can be compared directly.
    pinned.setApplyRootMotion(false);
    plain.setApplyRootMotion(false);
    GameObject& t = tw.create("Target");
    t.transform().setPosition(Vec3(0.3f, 1.2f, 0.4f));
    // Four components of one type on one object, one for each goal; each gets its own callback in
    // the pass.
    for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand, AvatarIKGoal::LeftFoot,
                              AvatarIKGoal::RightFoot}) {
        auto& g = pinned.gameObject().addComponent<GoalToTarget>();
        g.goal = goal;
        g.target = &t.transform();
        g.positionWeight = 0;
        g.rotationWeight = 0;
    }
    // Several frames, so that many poses of the walk are compared and an error that builds up
    // would show.
    for (int frame = 0; frame < 20; ++frame) {
        tw.step();
        for (size_t b = 0; b < kHumanBoneCount; ++b) {
            const Vec3 p = plain.boneTransform(HumanBone(b))->position();
            const Vec3 q = pinned.boneTransform(HumanBone(b))->position();
            ASSERT_LT(glm::length(p - q), 1e-5f) << humanBoneName(HumanBone(b)) << " frame " << frame;
            ASSERT_LT(math::angle(plain.boneTransform(HumanBone(b))->rotation(),
                                  pinned.boneTransform(HumanBone(b))->rotation()),
                      0.01f);
        }
    }
}

// The target moves in update and the hand is checked after the same step. A solve that used the
// target's place from the frame before would trail behind it.
TEST_F(InverseKinematicsTest, GoalsFollowAMovingTargetInTheSameFrame) {
    auto walking = std::make_shared<AnimatorController>("walk");
    walking->addState("Walk", content::HumanoidClips::get().walk);
    Animator& a = character(walking);
    a.setApplyRootMotion(false);
    tw.step();
    GameObject& t = tw.create("Target");
    auto& orbit = t.addComponent<Orbit>();
    // The circle of 0.2 m stays within reach: its farthest point is 0.3 m below the shoulder and
    // 0.25 m ahead, about 0.39 m away, give or take the sway of the walk.
    orbit.centre = a.boneTransform(HumanBone::LeftUpperArm)->position() + Vec3(0, -0.1f, 0.25f);
    auto& g = a.gameObject().addComponent<GoalToTarget>();
    g.goal = AvatarIKGoal::LeftHand;
    g.target = &t.transform();
    for (int frame = 0; frame < 60; ++frame) {
        tw.step();
        const Vec3 hand = a.boneTransform(HumanBone::LeftHand)->position();
        ASSERT_LT(glm::length(hand - t.transform().position()), 0.01f) << "frame " << frame;
    }
}

// At full weight the hand takes the target's world rotation. At half weight only a remaining
// difference is asked for, as the exact blend also depends on the pose underneath.
TEST_F(InverseKinematicsTest, RotationWeightTurnsTheHandToTheGoal) {
    Animator& a = rig();
    const Quat goal = math::euler(30, 60, -20);
    const Vec3 at = bone(a, HumanBone::RightUpperArm) + Vec3(0.1f, -0.2f, 0.3f);
    GoalToTarget& g = pin(a, AvatarIKGoal::RightHand, at, goal);
    g.rotationWeight = 1;
    tw.step();
    EXPECT_LT(math::angle(a.boneTransform(HumanBone::RightHand)->rotation(), goal), 0.5f);
    g.rotationWeight = 0.5f;
    tw.step();
    const Quat half = a.boneTransform(HumanBone::RightHand)->rotation();
    EXPECT_GT(math::angle(half, goal), 1.0f);
}

// Knees and elbows have two ways to fold for the same goal, and the side is chosen relative to the
// character. Three facings show that it is not tied to a world axis.
TEST_F(InverseKinematicsTest, KneesBendForwardAndElbowsBackWhateverTheFacing) {
    for (float yaw : {0.0f, 90.0f, 200.0f}) {
        AnimationFixture f;
        Animator& a = f.character(restController(), Vec3(1, 0, 1), yaw);
        f.tw.step();
        // The bends are measured along this direction, so one pair of limits serves all three
        // facings.
        const Vec3 forward = a.transform().forward();
        // Raise the foot and bring the hand up close to the chest: both limbs must fold.
        GameObject& foot = f.tw.create("FootTarget");
        foot.transform().setPosition(a.boneTransform(HumanBone::LeftFoot)->position() + Vec3(0, 0.35f, 0));
        GameObject& hand = f.tw.create("HandTarget");
        hand.transform().setPosition(a.boneTransform(HumanBone::LeftUpperArm)->position() + Vec3(0, -0.25f, 0));
        auto& gf = a.gameObject().addComponent<GoalToTarget>();
        gf.goal = AvatarIKGoal::LeftFoot;
        gf.target = &foot.transform();
        auto& gh = a.gameObject().addComponent<GoalToTarget>();
        gh.goal = AvatarIKGoal::LeftHand;
        gh.target = &hand.transform();
        f.tw.step();
        const Vec3 hip = a.boneTransform(HumanBone::LeftUpperLeg)->position();
        const Vec3 knee = a.boneTransform(HumanBone::LeftLowerLeg)->position();
        const Vec3 shoulder = a.boneTransform(HumanBone::LeftUpperArm)->position();
        const Vec3 elbow = a.boneTransform(HumanBone::LeftLowerArm)->position();
        // How far the joint stands out along the facing: the knee more than 0.2 m ahead of the
        // hip, the elbow more than 0.1 m behind the shoulder.
        EXPECT_GT(glm::dot(knee - hip, forward), 0.2f) << "yaw " << yaw;
        EXPECT_LT(glm::dot(elbow - shoulder, forward), -0.1f) << "yaw " << yaw;
        EXPECT_LT(glm::length(a.boneTransform(HumanBone::LeftFoot)->position() - foot.transform().position()), 0.01f);
    }
}

// Places the body and keeps both feet where they stood, as a free-standing test rig does.
class BodyAndFeet : public Component {
public:
    // World position for the hips; like the feet below, it must be filled in before the next pass,
    // or the body is sent to the origin.
    Vec3 body{0};
    Vec3 leftFoot{0}, rightFoot{0};
    // Moves the body and pins the feet in the same pass, so the legs have to be solved from where
    // the hips end up. The hands get no weight here.
    void onAnimatorIK(int) override {
        Animator& a = *gameObject().getComponent<Animator>();
        a.setBodyPosition(body);
        for (auto [goal, at] : {std::pair{AvatarIKGoal::LeftFoot, leftFoot}, std::pair{AvatarIKGoal::RightFoot, rightFoot}}) {
            a.setIKPositionWeight(goal, 1);
            a.setIKPosition(goal, at);
        }
    }
};

TEST_F(InverseKinematicsTest, BodyPositionMovesTheHipsAndTheFeetStayPinned) {
    Animator& a = rig();
    auto& c = a.gameObject().addComponent<BodyAndFeet>();
    // Taken from the rest pose before anything moves, so the goals are the places the feet already
    // have.
    c.leftFoot = bone(a, HumanBone::LeftFoot);
    c.rightFoot = bone(a, HumanBone::RightFoot);
    // Down 0.2 m and slightly forward. That brings the hips closer to the feet, so the legs can
    // bend to keep them in place; raising the hips could put the feet out of reach.
    c.body = bone(a, HumanBone::Hips) + Vec3(0, -0.2f, 0.05f);
    tw.step();
    EXPECT_LT(glm::length(bone(a, HumanBone::Hips) - c.body), 1e-4f);
    EXPECT_LT(glm::length(bone(a, HumanBone::LeftFoot) - c.leftFoot), 0.01f);
    EXPECT_LT(glm::length(bone(a, HumanBone::RightFoot) - c.rightFoot), 0.01f);
}

// Checks two ways to have no pass, by the number of callbacks and not by the pose alone: a
// controller with the pass switched off, and a disabled animator whose controller allows it.
TEST_F(InverseKinematicsTest, NoPassWhenTheControllerHasItOffOrTheAnimatorIsDisabled) {
    auto off = restController();
    // Switched off on the controller before the character gets it, since animators hold it as
    // const.
    off->setIKPass(false);
    Animator& a = character(off);
    tw.step();
    const Vec3 rest = bone(a, HumanBone::RightHand);
    GoalToTarget& g = pin(a, AvatarIKGoal::RightHand, bone(a, HumanBone::RightUpperArm) + Vec3(0, 0, 0.4f));
    tw.step(3);
    EXPECT_EQ(g.calls, 0);
    EXPECT_LT(glm::length(bone(a, HumanBone::RightHand) - rest), 1e-5f);

    Animator& b = rig();
    GoalToTarget& h = pin(b, AvatarIKGoal::RightHand, bone(b, HumanBone::RightUpperArm) + Vec3(0, 0, 0.4f));
    // Disabled before the world steps with the goal in place, so a count of exactly 0 can be
    // expected.
    b.setEnabled(false);
    tw.step(3);
    EXPECT_EQ(h.calls, 0);
}

// Pins every goal to its own spot.
class FourGoals : public Component {
public:
    // Indexed by the number of the goal, so a caller fills it with size_t(goal) as the index.
    std::array<Vec3, kIKGoalCount> at{};
    void onAnimatorIK(int) override {
        Animator& a = *gameObject().getComponent<Animator>();
        for (size_t g = 0; g < kIKGoalCount; ++g) {
            a.setIKPositionWeight(AvatarIKGoal(g), 1);
            a.setIKPosition(AvatarIKGoal(g), at[g]);
        }
    }
};

// Limbs that hang from the hips bone by bone, unscaled, are solved together, the others
// (a scaled foot, a joint between two of the limb's) in their turn: all four goals are met.
TEST_F(InverseKinematicsTest, EveryGoalIsMetHoweverItsLimbHangs) {
    // Gives one character both kinds of limb: the right leg and left arm are plain chains, the
    // left foot is scaled and the right arm has an extra joint.
    Animator& a = rig();
    // The left foot scaled up, and a wrist joint between the right forearm and hand.
    a.boneTransform(HumanBone::LeftFoot)->setLocalScale(Vec3(1.1f));
    Transform& hand = *a.boneTransform(HumanBone::RightHand);
    // Placed halfway along the forearm and then put between forearm and hand, so the hand is no
    // longer a direct child of the bone above it.
    GameObject& wrist = tw.create("RightWrist", a.boneTransform(HumanBone::RightLowerArm));
    wrist.transform().setLocalPosition(hand.localPosition() * 0.5f);
    hand.setParent(&wrist.transform());
    // The hierarchy changed under an animator that was already set up, so it has to bind again
    // before it next runs.
    a.rebind();
    tw.step();

    auto& goals = a.gameObject().addComponent<FourGoals>();
    // Feet are moved from where they stand and hands are placed relative to the shoulder, all well
    // within reach, so all four goals can be met in one pass.
    goals.at[size_t(AvatarIKGoal::LeftFoot)] = bone(a, HumanBone::LeftFoot) + Vec3(0.05f, 0.12f, 0.1f);
    goals.at[size_t(AvatarIKGoal::RightFoot)] = bone(a, HumanBone::RightFoot) + Vec3(-0.04f, 0.1f, 0.15f);
    goals.at[size_t(AvatarIKGoal::LeftHand)] = bone(a, HumanBone::LeftUpperArm) + Vec3(-0.2f, -0.25f, 0.3f);
    goals.at[size_t(AvatarIKGoal::RightHand)] = bone(a, HumanBone::RightUpperArm) + Vec3(0.15f, -0.2f, 0.35f);
    tw.step();
    // Listed in the numbering of the goals, as one index reads both this and the targets.
    const HumanBone ends[] = {HumanBone::LeftFoot, HumanBone::RightFoot, HumanBone::LeftHand, HumanBone::RightHand};
    for (size_t g = 0; g < kIKGoalCount; ++g)
        EXPECT_LT(glm::length(bone(a, ends[g]) - goals.at[g]), 0.01f) << humanBoneName(ends[g]);
}

// Whatever scales the bones or the character carry, the animator solves a limb from the
// world poses its transforms have: its joints end where the same goal solved on the
// transforms of a twin rig puts them, and where the limb stays rigid, on the goal.
TEST(InverseKinematicsScaleTest, ALimbIsSolvedFromTheWorldPosesItsTransformsHave) {
    // A row scales one bone, the whole character or neither; Hips with a scale of 1 stands for no
    // bone.
    struct Case {
        const char* what;
        AvatarIKGoal goal;
        HumanBone scaledBone;
        Vec3 boneScale, characterScale;
        bool rigid;  // no uneven scale above a joint the solver turns: the goal is met
    };
    // Uneven scale matters by where it sits. On the shin it applies before the shin's own turn, so
    // the foot keeps its distance from the knee. On the upper arm it lies above the elbow, so the
    // forearm changes length as the elbow turns, and the goal can be missed. 1.00000012f is the
    // next float above 1: a scale that is almost, but not exactly, none.
    const Case cases[] = {
        {"unscaled rig", AvatarIKGoal::LeftFoot, HumanBone::Hips, Vec3(1), Vec3(1), true},
        {"shin scaled, the foot hangs from it", AvatarIKGoal::LeftFoot, HumanBone::LeftLowerLeg, Vec3(1.3f), Vec3(1), true},
        {"thigh scaled, two joints above the foot", AvatarIKGoal::RightFoot, HumanBone::RightUpperLeg, Vec3(1.25f), Vec3(1), true},
        {"spine scaled, above the whole arm", AvatarIKGoal::RightHand, HumanBone::Spine, Vec3(1.2f), Vec3(1), true},
        {"shin scaled unevenly", AvatarIKGoal::LeftFoot, HumanBone::LeftLowerLeg, Vec3(1.2f, 0.8f, 1.1f), Vec3(1), true},
        {"upper arm scaled unevenly", AvatarIKGoal::LeftHand, HumanBone::LeftUpperArm, Vec3(0.9f, 1.3f, 1.1f), Vec3(1), false},
        {"character scaled evenly", AvatarIKGoal::LeftFoot, HumanBone::Hips, Vec3(1), Vec3(1.15f), true},
        {"character a few ulps off 1, as seated", AvatarIKGoal::LeftHand, HumanBone::Hips, Vec3(1), Vec3(1.00000012f, 1, 1.00000012f), true},
        {"hips scaled evenly", AvatarIKGoal::RightHand, HumanBone::Hips, Vec3(0.9f), Vec3(1), true},
        {"character scaled unevenly", AvatarIKGoal::RightFoot, HumanBone::Hips, Vec3(1), Vec3(1, 1.2f, 0.9f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimationFixture f;
        // Builds two equal characters in the same place, facing 30 degrees, so their joints can be
        // compared in world space. Scales are set before the first step, and the goals are
        // measured after it.
        auto rig = [&](const char* name) -> Animator& {
            Animator& a = f.character(AnimationFixture::restController(), Vec3(2, 0, -1), 30, name);
            a.transform().setLocalScale(c.characterScale);
            a.boneTransform(c.scaledBone)->setLocalScale(c.boneScale);
            return a;
        };
        Animator& solved = rig("Solved");
        Animator& twin = rig("Twin");
        f.tw.step();
        // The three joints of the limb from the top down: [0] and [1] are turned to reach, [2] is
        // the end that goes to the goal.
        const auto chain = ikChain(c.goal);
        const bool leg = c.goal == AvatarIKGoal::LeftFoot || c.goal == AvatarIKGoal::RightFoot;
        TwoBoneIK::Goal goal;
        // Raised from where the end stands in the scaled pose, so the limb has to fold whatever
        // the scale.
        goal.position = solved.boneTransform(chain[2])->position() +
                        (leg ? Vec3(0.05f, 0.15f, 0.12f) : Vec3(0.1f, 0.15f, 0.2f));
        goal.rotation = math::euler(20, -40, 10);
        goal.rotationWeight = 1;
        // The animator bends knees forward and elbows back by itself; the direct call has to be
        // told the same, or the twin would fold to another side.
        goal.bendHint = leg ? twin.transform().forward() : -twin.transform().forward();

        GameObject& target = f.tw.create("Target");
        target.transform().setPositionAndRotation(goal.position, goal.rotation);
        auto& pin = solved.gameObject().addComponent<GoalToTarget>();
        pin.goal = c.goal;
        pin.target = &target.transform();
        pin.rotationWeight = 1;
        f.tw.step();
        // Solved after the step, so that the animator of the twin does not run again and pose over
        // the result.
        TwoBoneIK::solve(*twin.boneTransform(chain[0]), *twin.boneTransform(chain[1]), *twin.boneTransform(chain[2]), goal);

        // All three joints are compared, as two limbs may meet the same goal with the middle joint
        // in different places.
        for (HumanBone b : chain) {
            const Transform& s = *solved.boneTransform(b);
            const Transform& t = *twin.boneTransform(b);
            EXPECT_LT(glm::length(s.position() - t.position()), 1e-5f) << humanBoneName(b);
            EXPECT_LT(math::angle(s.rotation(), t.rotation()), 0.01f) << humanBoneName(b);
        }
        const Transform& end = *solved.boneTransform(chain[2]);
        // With uneven scale above a turning joint the end is only asked to agree with the twin.
        if (c.rigid) {
            EXPECT_LT(glm::length(end.position() - goal.position), 1e-4f);
        }
        // The rotation is asked for in every row, as the end joint can be turned to it wherever
        // the end has landed.
        EXPECT_LT(math::angle(end.rotation(), goal.rotation), 0.01f);
    }
}

// Uses three bare objects in a straight line, at heights 0, -0.3 and -0.6, with no animator. The
// same limb goes through the solves one after the other, so each case starts from what the one
// before left.
TEST(TwoBoneIKTest, BadGoalsAndDegenerateLimbsChangeNothing) {
    testing_support::TestWorld tw;
    GameObject& upper = tw.create("Upper");
    GameObject& lower = tw.create("Lower", &upper.transform());
    GameObject& end = tw.create("End", &lower.transform());
    lower.transform().setLocalPosition(Vec3(0, -0.3f, 0));
    end.transform().setLocalPosition(Vec3(0, -0.3f, 0));
    const float nan = std::nanf("");
    TwoBoneIK::Goal bad;
    bad.position = Vec3(nan, 0, 0);
    TwoBoneIK::solve(upper.transform(), lower.transform(), end.transform(), bad);
    // Finite positions alone would not show that the limb was left alone; the height of -0.6 does.
    EXPECT_TRUE(math::isFinite(end.transform().position()));
    EXPECT_NEAR(end.transform().position().y, -0.6f, 1e-6f);

    // A goal at the shoulder itself: the limb folds as far as it can and stays finite.
    TwoBoneIK::Goal atRoot;
    atRoot.position = Vec3(0);
    TwoBoneIK::solve(upper.transform(), lower.transform(), end.transform(), atRoot);
    // Only finite results are asked for: with the goal on the root there is no direction to point
    // the limb in.
    EXPECT_TRUE(math::isFinite(end.transform().position()));
    EXPECT_TRUE(math::isFinite(lower.transform().rotation()));

    end.transform().setLocalPosition(Vec3(0));  // zero-length lower bone
    // Read after the fold above, since that is the state the next solve must leave unchanged.
    const Quat before = upper.transform().rotation();
    TwoBoneIK::Goal g;
    g.position = Vec3(0.3f, 0, 0);
    TwoBoneIK::solve(upper.transform(), lower.transform(), end.transform(), g);
    EXPECT_LT(math::angle(upper.transform().rotation(), before), 1e-4f);
}

// Limbs solved together (four at a time) get the very bits each gets solved alone,
// whatever the limbs beside it hold: bad goals, degenerate bones, half turns.
TEST(TwoBoneIKTest, LimbsSolvedTogetherGetTheBitsOfEachSolvedAlone) {
    const float nan = std::nanf("");
    // Stands in for the shoulder, away from the origin; the positions in the rows are offsets from
    // it.
    const Vec3 a(0.1f, 1.4f, 0.2f);
    const Quat tilt = glm::normalize(Quat(0.9f, 0.1f, -0.3f, 0.2f));
    struct Case {
        const char* what;
        Vec3 lower, end, goal;  // the limb from the shoulder `a`, and where its end should go
        float positionWeight, rotationWeight;
        Vec3 hint;
    };
    // Thirteen rows, solved in fours in this order. The third group holds a goal with rotation
    // only, one with no weight, a zero-length bone and a goal that is not a number, so rows that
    // must do different things share one group. Adding or moving a row changes these neighbours.
    const std::vector<Case> cases = {
        {"beyond reach", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {2, 0, 0}, 1, 1, {0, 0, 1}},
        {"within reach, most of the way", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {0.2f, -0.3f, 0.3f}, 0.8f, 0, {0, 0, 1}},
        {"goal at the shoulder", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {0, 0, 0}, 1, 0, {0, 0, 1}},
        {"straight limb takes the hint", {0, -0.3f, 0}, {0, -0.6f, 0}, {0, -0.45f, 0}, 1, 0, {0, 0, -1}},
        {"hint along the limb", {0, -0.3f, 0}, {0, -0.6f, 0}, {0, -0.4f, 0}, 1, 0, {0, 1, 0}},
        {"half a turn", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {0, 0.5f, -0.4f}, 1, 0, {0, 0, 1}},
        {"upper bone turned straight back", {0, -0.3f, 0}, {0, -0.4f, 0}, {0, 2, 0}, 1, 0, {0, 0, 1}},
        {"part weights", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {0.3f, 0.1f, 0.3f}, 0.4f, 0.6f, {0, 0, 1}},
        {"rotation only", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {0.3f, 0.1f, 0.3f}, 0, 0.5f, {0, 0, 1}},
        {"no weight", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {0.3f, 0.1f, 0.3f}, 0, 0, {0, 0, 1}},
        {"zero-length bone", {0, 0, 0}, {0, -0.3f, 0}, {0.3f, 0.1f, 0.3f}, 1, 1, {0, 0, 1}},
        {"goal not a number", {0, -0.3f, 0.05f}, {0, -0.55f, 0.2f}, {nan, 0, 0}, 1, 1, {0, 0, 1}},
        {"end folded back to the shoulder", {0, -0.3f, 0}, {0, -0.05f, 0.01f}, {0.2f, -0.2f, 0.1f}, 1, 0, {0, 0, 1}},
    };
    testing_support::TestWorld tw;
    // Builds new joints at each call, so the same row can be solved twice from the same start. The
    // joints keep their default places; the solver has to take the limb's pose from the world
    // poses given here, and its result is read back as local rotations.
    auto limbOf = [&](size_t i) {
        const Case& c = cases[i];
        TwoBoneIK::Limb limb;
        GameObject& upper = tw.create("Upper");
        limb.upper = &upper.transform();
        limb.lower = &tw.create("Lower", limb.upper).transform();
        limb.end = &tw.create("End", limb.lower).transform();
        limb.goal.position = a + c.goal;
        limb.goal.rotation = tilt;
        limb.goal.positionWeight = c.positionWeight;
        limb.goal.rotationWeight = c.rotationWeight;
        limb.goal.bendHint = c.hint;
        limb.pose.upperPosition = a;
        limb.pose.lowerPosition = a + c.lower;
        limb.pose.endPosition = a + c.end;
        // Differs from row to row, so a value taken from a neighbour in the group would change the
        // result.
        limb.pose.parentRotation = glm::normalize(Quat(0.8f, 0.1f * float(i), 0.6f, 0.1f));
        limb.pose.upperRotation = tilt;
        limb.pose.lowerRotation = glm::normalize(Quat(0.7f, 0.7f, 0, 0.1f));
        limb.pose.endRotation = glm::normalize(Quat(0.5f, 0.1f, 0.8f, 0));
        return limb;
    };
    std::vector<TwoBoneIK::Limb> together;
    for (size_t i = 0; i < cases.size(); ++i) together.push_back(limbOf(i));
    // Limbs hold pointers to their joints, so the batch writes its results straight into the
    // transforms.
    TwoBoneIK::solve(together);  // three full fours and a last group of one
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const TwoBoneIK::Limb alone = limbOf(i);
        TwoBoneIK::solve(*alone.upper, *alone.lower, *alone.end, alone.goal, alone.pose);
        const std::pair<Transform*, Transform*> joints[] = {
            {together[i].upper, alone.upper}, {together[i].lower, alone.lower}, {together[i].end, alone.end}};
        for (const auto& [t, o] : joints) {
            // Compared byte by byte: a difference in the last bit, or 0 against -0, is a failure.
            const Quat x = t->localRotation(), y = o->localRotation();
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << t->gameObject().name();
        }
    }
}

// A limb given by where it hangs is solved as the limb given by the world poses it hangs
// in (each joint: its parent's position plus the parent's rotation of its local position
// times the rig's scale, and the parent's rotation times its own), bit for bit, also
// beside limbs given by their world poses.
TEST(TwoBoneIKTest, AHangingLimbIsSolvedAsTheWorldPosesItHangsIn) {
    // Builds nine limbs from generated numbers, solves them as a batch of mixed kinds, and
    // compares each with the same limb given by world poses and solved alone.
    testing_support::TestWorld tw;
    // Uneven numbers, the same on every run.
    uint32_t seed = 1;
    // A number from -size / 2 up to, but not including, size / 2. The multiplication wraps round
    // at 32 bits, which unsigned arithmetic allows, and the upper 24 bits are used because a float
    // holds them exactly.
    auto any = [&](float size) {
        seed = seed * 1664525u + 1013904223u;
        return size * (float(seed >> 8) / float(1 << 24) - 0.5f);
    };
    auto anyVec = [&](float size) { return Vec3(any(size), any(size), any(size)); };
    // The first part stays between 0.5 and 1.5, so the length is never near zero and normalizing
    // is well defined.
    auto anyQuat = [&] { return glm::normalize(Quat(1 + any(1), any(1), any(1), any(1))); };
    std::vector<TwoBoneIK::Limb> hangingLimbs;
    // Nine limbs make two groups of four and one left over, so a last group that is not full is
    // covered too.
    for (int i = 0; i < 9; ++i) {
        TwoBoneIK::Limb limb;
        limb.upper = &tw.create("Upper").transform();
        limb.lower = &tw.create("Lower", limb.upper).transform();
        limb.end = &tw.create("End", limb.lower).transform();
        limb.hanging = true;
        // Except for the parent's, positions and rotations here are local to the joint above, and
        // `scale` applies to the local positions.
        TwoBoneIK::HangingPose& h = limb.hangingPose;
        h.parentPosition = anyVec(0.02f);  // near the origin, where no rounding of the sum hides one of its terms
        h.parentRotation = anyQuat();
        // Between 0.8 and 1.2, so leaving the scale out of any joint would change the result.
        h.scale = 1 + any(0.4f);
        h.upperPosition = Vec3(-0.2f, 0.15f, 0) + anyVec(0.05f);
        h.lowerPosition = Vec3(0, -0.28f, 0) + anyVec(0.05f);
        h.endPosition = Vec3(0, -0.25f, 0) + anyVec(0.05f);
        h.upperRotation = anyQuat();
        h.lowerRotation = anyQuat();
        h.endRotation = anyQuat();
        // At most 0.4 m from the parent along each axis, which gives goals at a range of
        // distances.
        limb.goal.position = h.parentPosition + anyVec(0.8f);
        limb.goal.rotation = anyQuat();
        // Full weight for limbs 0, 3 and 6, part weight for the others, so both occur within one
        // group.
        limb.goal.rotationWeight = i % 3 == 0 ? 1.0f : 0.3f;
        limb.goal.bendHint = Vec3(0, 0, i % 2 == 0 ? 1 : -1);
        hangingLimbs.push_back(limb);
    }
    // Copies the numbers but gives the copy its own joints, because solving writes to them and
    // each limb is solved once in the batch and once alone.
    auto hangingLimb = [&](int i) {
        TwoBoneIK::Limb limb = hangingLimbs[size_t(i)];
        limb.upper = &tw.create("Upper").transform();
        limb.lower = &tw.create("Lower", limb.upper).transform();
        limb.end = &tw.create("End", limb.lower).transform();
        return limb;
    };
    // Turns a hanging limb into one given by world poses. Rotations are worked out first, from the
    // top down, since each position needs the rotation of the joint above it.
    auto knownLimb = [&](int i) {
        TwoBoneIK::Limb limb = hangingLimb(i);
        const TwoBoneIK::HangingPose& h = limb.hangingPose;
        TwoBoneIK::LimbPose& w = limb.pose;
        limb.hanging = false;
        w.parentRotation = h.parentRotation;
        w.upperRotation = h.parentRotation * h.upperRotation;
        w.lowerRotation = w.upperRotation * h.lowerRotation;
        w.endRotation = w.lowerRotation * h.endRotation;
        // The order of operations counts as much as the formula: scaling before rotating, then
        // adding, rounds in a certain way, and the results are compared to the bit.
        w.upperPosition = h.parentPosition + h.parentRotation * (h.upperPosition * h.scale);
        w.lowerPosition = w.upperPosition + w.upperRotation * (h.lowerPosition * h.scale);
        w.endPosition = w.lowerPosition + w.lowerRotation * (h.endPosition * h.scale);
        return limb;
    };
    // Hanging and known limbs side by side.
    std::vector<TwoBoneIK::Limb> mixed;
    // Even numbers hang and odd ones are known, so each full group holds two of each kind and the
    // ninth, a hanging one, is left for the last group.
    for (int i = 0; i < 9; ++i) mixed.push_back(i % 2 == 0 ? hangingLimb(i) : knownLimb(i));
    TwoBoneIK::solve(mixed);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // The reference is a known limb for every i. Even limbs thus test hanging against known,
        // and odd ones test that hanging neighbours do not disturb a known limb.
        const TwoBoneIK::Limb alone = knownLimb(i);
        TwoBoneIK::solve(*alone.upper, *alone.lower, *alone.end, alone.goal, alone.pose);
        const std::pair<Transform*, Transform*> joints[] = {{mixed[size_t(i)].upper, alone.upper},
                                                            {mixed[size_t(i)].lower, alone.lower},
                                                            {mixed[size_t(i)].end, alone.end}};
        for (const auto& [t, o] : joints) {
            const Quat x = t->localRotation(), y = o->localRotation();
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << t->gameObject().name();
            // Guards against an empty success: if neither solve had written anything, both joints
            // would still have the same starting rotation and the comparison above would pass.
            EXPECT_GT(math::angle(x, Quat(1, 0, 0, 0)), 0.01f) << t->gameObject().name() << " was left alone";
        }
    }
}

}  // namespace
