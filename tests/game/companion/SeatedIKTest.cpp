#include <gtest/gtest.h>

#include <algorithm>

#include "engine/animation/HumanBone.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "tests/game/companion/CompanionFixture.h"

namespace {

using companion_test::CompanionFixture;
using engine::AvatarIKGoal;
using engine::HumanBone;
using engine::Vec3;

template <class Points>
float worstLimb(const CompanionFixture& f, const Points& p) {
    const auto off = [&](HumanBone b, const engine::Transform* t) {
        return glm::length(f.animator().boneTransform(b)->position() - t->position());
    };
    return std::max({off(HumanBone::RightHand, p.rightHand.get()), off(HumanBone::LeftHand, p.leftHand.get()),
                     off(HumanBone::RightFoot, p.rightFoot.get()), off(HumanBone::LeftFoot, p.leftFoot.get())});
}

// On the pillion of a bike that moves, every frame her hands and feet are on that bike's
// passenger targets to a centimetre.
TEST(GirlSeatedIKTest, OnAMovingBikeHandsAndFeetStayOnThePassengerTargets) {
    CompanionFixture f;
    f.seatPlayerIn(*f.bike->sitPoint);
    f.walkInto(f.pillion->transform());
    ASSERT_TRUE(f.runUntil([&] { return f.bikeIK().IsSitting; }, 1.5));
    f.gw.run(0.5);
    auto& bikeBody = *f.bike->gameObject().getComponent<engine::RigidBody>();
    bikeBody.setKinematic(true);
    engine::Transform& bike = f.bike->transform();
    for (int frame = 0; frame < 60; ++frame) {
        bike.setPositionAndRotation(bike.position() + Vec3(0.1f, 0, 0.15f),
                                    engine::math::euler(0, 0.5f * float(frame), 3 * std::sin(0.2f * float(frame))));
        f.gw.step(1);
        EXPECT_LT(worstLimb(f, f.bikeIK().IKPoints), 0.01f) << frame;
    }
}

// In the car her limbs rest on her own seated targets, the same in every car.
TEST(GirlSeatedIKTest, InTheCarHandsAndFeetRestOnHerOwnTargets) {
    CompanionFixture f;
    f.seatPlayerIn(*f.car->sitPoint);
    f.walkInto(f.door->transform());
    ASSERT_TRUE(f.runUntil([&] { return f.sitIK().IsSitting; }, 3.5));
    f.gw.step(2);
    EXPECT_LT(worstLimb(f, f.sitIK().IKPoints), 0.01f);
    EXPECT_TRUE(f.sitIK().IKPoints.rightHand->isChildOf(f.girl->transform()));
}

// A target gone while she sits leaves the whole pose unpinned (weight 0), logged once.
TEST(GirlSeatedIKTest, AMissingTargetGivesWeightZeroLoggedOnce) {
    CompanionFixture f;
    f.seatPlayerIn(*f.car->sitPoint);
    f.walkInto(f.door->transform());
    ASSERT_TRUE(f.runUntil([&] { return f.sitIK().IsSitting; }, 3.5));
    f.gw.scene().destroy(f.sitIK().IKPoints.leftFoot->gameObject());
    engine::Log::resetOnce();
    engine::LogCapture log;
    f.gw.step(4);
    for (AvatarIKGoal g : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot})
        EXPECT_EQ(f.animator().getIKPositionWeight(g), 0);
    EXPECT_EQ(log.count("GirlSitIK"), 1);
}

}  // namespace
