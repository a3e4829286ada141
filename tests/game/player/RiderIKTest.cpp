/*
 * Checks that DriveBikeIK and TEST_IK pull a posed rider's limbs onto targets carried by a bike.
 * SetUp records where the animation alone puts each limb, and fillLimbs sets the targets a little
 * away from there, so a limb's distance to its target tells whether the IK acted. A distance above
 * 0.05 m counts as unpinned and one below 0.01 m as pinned. The animation system must have run a
 * step before the limbs are measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "content/animation/HumanoidClips.h"
#include "content/animation/HumanoidRig.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Log.h"
#include "game/player/DriveBikeIK.h"
#include "game/player/OnFootAnimator.h"
#include "game/player/TEST_IK.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using game::DriveBikeIK;
using game::TEST_IK;

namespace {

// A rider seated in the bike-riding pose, 0.2 m above the bike's origin, with targets for
// the grips and pegs where a bike would hold them: a few centimetres off where the pose
// puts each limb, so that only the IK brings them there.
class RiderIKTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw.world().addSystem<AnimationSystem>(tw.world());
        auto seated = std::make_shared<AnimatorController>("Seated");
        seated->addState("Ride Bike", content::HumanoidClips::get().rideBike);
        rider = &tw.create("Rider");
        rider->transform().setPosition(Vec3(3, 0.2f, -2));
        bike->transform().setPosition(Vec3(3, 0, -2));
        animator = &content::buildHumanoidRig(*rider);
        animator->setController(seated);
        // The bones take the pose only when the animation runs, so this step has to come before
        // the limbs are recorded.
        tw.step();
        for (HumanBone b : {HumanBone::RightHand, HumanBone::LeftHand, HumanBone::RightFoot, HumanBone::LeftFoot})
            posed[b] = at(b) - bike->transform().position();
    }
    Transform& target(const char* name, const Vec3& local, const Vec3& euler = Vec3(0)) {
        GameObject& o = tw.create(name, &bike->transform());
        o.transform().setLocalPosition(local);
        o.transform().setLocalEulerAngles(euler);
        return o.transform();
    }
    template <class IK>
    void fillLimbs(IK& ik) {
        // Each hand offset is about 0.086 m long and each foot offset about 0.084 m, clear of the
        // 0.05 m that the tests read as unpinned. The recorded positions serve as local ones
        // because the bike is moved but not turned.
        ik.IKPoints.rightHand = target("RightGrip", posed[HumanBone::RightHand] + Vec3(0.03f, -0.04f, -0.07f), {0, 0, 90});
        ik.IKPoints.leftHand = target("LeftGrip", posed[HumanBone::LeftHand] + Vec3(-0.03f, -0.04f, -0.07f), {0, 0, -90});
        ik.IKPoints.rightFoot = target("RightPeg", posed[HumanBone::RightFoot] + Vec3(0.03f, 0.05f, -0.06f));
        ik.IKPoints.leftFoot = target("LeftPeg", posed[HumanBone::LeftFoot] + Vec3(-0.03f, 0.05f, -0.06f));
    }
    Vec3 at(HumanBone b) const { return animator->boneTransform(b)->position(); }
    float offTarget(HumanBone b, const Transform* t) const { return glm::length(at(b) - t->position()); }
    float worstLimb(const Transform* rh, const Transform* lh, const Transform* rf, const Transform* lf) const {
        // Taking the largest of the four distances lets one bound cover every limb, so a single
        // loose foot fails the check.
        return std::max({offTarget(HumanBone::RightHand, rh), offTarget(HumanBone::LeftHand, lh),
                         offTarget(HumanBone::RightFoot, rf), offTarget(HumanBone::LeftFoot, lf)});
    }

    // Must stay declared before bike, whose initialiser already creates an object in this world.
    testing_support::TestWorld tw;
    GameObject* bike = &tw.create("Bike");
    GameObject* rider = nullptr;
    Animator* animator = nullptr;
    std::map<HumanBone, Vec3> posed;  // where the seated pose puts each limb, from the bike
};

TEST_F(RiderIKTest, SittingRiderHoldsHandsAndFeetOnTheTargetsAsTheBikeMoves) {
    auto& ik = rider->addComponent<DriveBikeIK>();
    fillLimbs(ik);
    // The component found the rider's animator by itself when it was added; the test does not
    // assign it.
    EXPECT_EQ(ik.ikAnimator.get(), animator);

    tw.step();
    EXPECT_GT(offTarget(HumanBone::RightHand, ik.IKPoints.rightHand.get()), 0.05f);  // not sitting: unpinned

    ik.IsSitting = true;
    for (int frame = 0; frame < 20; ++frame) {
        // The rider is carried by the bike; the targets move with it in the same frame.
        bike->transform().setPosition(Vec3(3 + 0.05f * float(frame), 0, -2));
        // The rider is not a child of the bike, so it is moved by hand and kept 0.2 m above it.
        // Each frame shifts both by 0.05 m, five times the tolerance below, so hands that followed
        // the previous frame's targets would fail.
        rider->transform().setPosition(Vec3(3 + 0.05f * float(frame), 0.2f, -2));
        tw.step();
        EXPECT_LT(worstLimb(ik.IKPoints.rightHand.get(), ik.IKPoints.leftHand.get(), ik.IKPoints.rightFoot.get(),
                            ik.IKPoints.leftFoot.get()),
                  0.01f)
            << frame;
    }

    ik.IsSitting = false;
    // One step without the flag is enough for the hand to return to the animated pose.
    tw.step();
    EXPECT_GT(offTarget(HumanBone::RightHand, ik.IKPoints.rightHand.get()), 0.05f);
}

TEST_F(RiderIKTest, TestRigPlacesTheBodyAndLimbsWithoutAFlag) {
    auto& ik = rider->addComponent<TEST_IK>();
    fillLimbs(ik);
    const Vec3 hips = at(HumanBone::Hips) - bike->transform().position();
    // The seat lies about 0.036 m from the posed hips, more than the 0.01 m allowed below, so the
    // body has to be moved to pass. Its 5 degree tilt gives the rotation check something to match.
    ik.IKPoints._Spine = target("Seat", hips + Vec3(0, -0.03f, 0.02f), {5, 0, 0});
    tw.step(2);
    EXPECT_LT(glm::length(at(HumanBone::Hips) - ik.IKPoints._Spine->position()), 0.01f);
    EXPECT_LT(math::angle(animator->boneTransform(HumanBone::Hips)->rotation(), ik.IKPoints._Spine->rotation()), 1.0f);
    EXPECT_LT(worstLimb(ik.IKPoints.rightHand.get(), ik.IKPoints.leftHand.get(), ik.IKPoints.rightFoot.get(),
                        ik.IKPoints.leftFoot.get()),
              0.01f);
}

TEST_F(RiderIKTest, AMissingTargetPinsNothingAndIsReportedOnce) {
    auto& ik = rider->addComponent<DriveBikeIK>();
    fillLimbs(ik);
    ik.IsSitting = true;
    // Only the left foot loses its target, yet the right hand is checked below: one missing target
    // releases the other limbs too.
    tw.scene().destroy(ik.IKPoints.leftFoot->gameObject());
    // Messages logged once stay silent if an earlier test already caused them, so that memory is
    // cleared before the capture.
    Log::resetOnce();
    LogCapture log;
    tw.step(3);
    EXPECT_GT(offTarget(HumanBone::RightHand, ik.IKPoints.rightHand.get()), 0.05f);
    EXPECT_EQ(log.count("DriveBikeIK"), 1);
}

TEST_F(RiderIKTest, WithoutAnAnimatorAtCreationNothingIsPinned) {
    GameObject& late = tw.create("LateRig");
    late.transform().setPosition(Vec3(3, 0.2f, -2));
    auto& ik = late.addComponent<DriveBikeIK>();
    fillLimbs(ik);
    ik.IsSitting = true;
    Animator& added = content::buildHumanoidRig(late);  // after the component's creation
    added.setController(game::OnFootAnimator::shared());
    tw.step(2);
    // The animator is looked up when the component is created and not again in later steps, so a
    // rig built afterwards stays unknown to it.
    EXPECT_FALSE(ik.ikAnimator);
    const Vec3 hand = added.boneTransform(HumanBone::RightHand)->position();
    EXPECT_GT(glm::length(hand - ik.IKPoints.rightHand->position()), 0.05f);
}

}  // namespace
