#include <gtest/gtest.h>

#include <utility>

#include "engine/core/Math.h"
#include "tests/game/companion/CompanionFixture.h"

namespace {

using companion_test::CompanionFixture;
using engine::Vec3;
namespace math = engine::math;

constexpr float kFrame = 1.0f / 60.0f;

// With the player on the bike, she walks into the pillion trigger: GirlAI stops at once and
// "BIKE" goes on; she rides on the pillion seat, sliding onto it at no more than 3 units/s;
// at 1 s the car pose lets go and the bike pose takes this bike's four targets. Getting
// off (here within the first second, or later) never keeps her from being pinned at 1 s,
// and sets her down by the trigger 1.5 s after the call, following again; the car pose
// stays off.
TEST(GirlSitBikeHandlerTest, RidesPillionPinnedAfterOneSecondAndGetsOffOneAndAHalfSecondsAfterTheCall) {
    for (double dismountAt : {0.4, 2.5}) {
        SCOPED_TRACE(dismountAt);
        CompanionFixture f;
        f.sitIK().IsSitting = true;  // as after a car ride
        f.seatPlayerIn(*f.bike->sitPoint);
        f.walkInto(f.pillion->transform());
        ASSERT_TRUE(f.runUntil([&] { return f.pillion->riding; }, 0.5));
        const double entry = f.now();
        EXPECT_FALSE(f.ai->enabled());
        EXPECT_TRUE(f.animator().getBool("BIKE"));
        EXPECT_TRUE(f.passenger());
        EXPECT_EQ(f.girl->transform().parent(), f.pillion->GirlSitPoint.get());

        double call = -1;
        Vec3 last = f.girl->transform().position();
        while (f.now() - entry < 1.0 - kFrame) {
            if (call < 0 && f.now() - entry >= dismountAt) {
                f.playerOnFoot(f.bike->handleTrigger->position());
                f.pillion->OutGirlBike();
                call = f.now();
            }
            f.gw.step(1);
            const Vec3 now = f.girl->transform().position();
            EXPECT_LE(glm::length(now - last), 3 * kFrame + 1e-4f);
            last = now;
            EXPECT_TRUE(f.sitIK().IsSitting) << "until the bike pose takes over";
        }
        ASSERT_TRUE(f.runUntil([&] { return f.bikeIK().IsSitting; }, 3 * kFrame));
        EXPECT_FALSE(f.sitIK().IsSitting);
        EXPECT_EQ(f.bikeIK().IKPoints.rightHand.get(), f.pillion->IKPoints.rightHand.get());
        EXPECT_EQ(f.bikeIK().IKPoints.leftHand.get(), f.pillion->IKPoints.leftHand.get());
        EXPECT_EQ(f.bikeIK().IKPoints.rightFoot.get(), f.pillion->IKPoints.rightFoot.get());
        EXPECT_EQ(f.bikeIK().IKPoints.leftFoot.get(), f.pillion->IKPoints.leftFoot.get());
        EXPECT_LT(glm::length(f.girl->transform().position() - f.pillion->GirlSitPoint->position()), 1e-3f);

        if (call < 0) {
            f.gw.run(dismountAt - (f.now() - entry));
            f.playerOnFoot(f.bike->handleTrigger->position());
            f.pillion->OutGirlBike();
            call = f.now();
        }
        ASSERT_TRUE(f.runUntil([&] { return f.now() - call >= 1.5 - 2 * kFrame; }, 2));
        EXPECT_TRUE(f.passenger()) << "not yet off";
        ASSERT_TRUE(f.runUntil([&] { return f.walker(); }, 0.2));
        EXPECT_NEAR(f.now() - call, 1.5, 2 * kFrame);
        EXPECT_FALSE(f.bikeIK().IsSitting);
        EXPECT_FALSE(f.sitIK().IsSitting);
        EXPECT_FALSE(f.animator().getBool("BIKE"));
        EXPECT_FALSE(f.pillion->riding);
        const engine::Transform& trigger = f.pillion->transform();
        EXPECT_LT(glm::length(f.girl->transform().position() -
                              math::moveTowards(trigger.position(), f.pillion->GirlSitPoint->position(), 3 * kFrame)),
                  0.02f);
        ASSERT_EQ(f.seat().events().size(), 2u);
        EXPECT_EQ(f.seat().holder(), nullptr);
    }
}

// Each bike supplies its own passenger targets: after a ride on one bike, boarding another
// pins her to the second bike's targets.
TEST(GirlSitBikeHandlerTest, AnotherBikeReplacesThePassengerTargets) {
    CompanionFixture f;
    game::GirlSitBikeHandler* second = nullptr;
    game::BikeComponents* secondBike = nullptr;
    f.gw.scene().build([&] {
        content::BikeDesign design;
        design.withRider = false;
        engine::GameObject& b = content::BikeModel::build(f.gw.scene(), design);
        b.transform().setPosition(Vec3(-8, 0, 8));
        game::BikeTemplates::equip(b, game::VehicleStatus::EmptyOff);
        secondBike = &game::BikeComponents::fit(b);
        second = &game::GirlSitBikeHandler::fit(b);
    });
    f.gw.step(30);
    for (auto [bike, pillion] : {std::pair{f.bike, f.pillion}, std::pair{secondBike, second}}) {
        f.seatPlayerIn(*bike->sitPoint);
        f.walkInto(pillion->transform());
        ASSERT_TRUE(f.runUntil([&] { return f.bikeIK().IsSitting && f.seat().holder() == pillion; }, 1.5));
        EXPECT_EQ(f.bikeIK().IKPoints.rightHand.get(), pillion->IKPoints.rightHand.get());
        EXPECT_EQ(f.bikeIK().IKPoints.leftFoot.get(), pillion->IKPoints.leftFoot.get());
        f.playerOnFoot(bike->handleTrigger->position());
        pillion->OutGirlBike();
        ASSERT_TRUE(f.runUntil([&] { return f.walker(); }, 2));
        f.girl->transform().setPosition(Vec3(0, 0, -5));
        f.gw.step(2);
    }
}

// Only the companion, and only while the player sits on this bike; a leave with nobody
// ever aboard, or asked again and again, changes nothing more.
TEST(GirlSitBikeHandlerTest, IgnoresOthersAndLeavesWithNobodyAboard) {
    {
        SCOPED_TRACE("player on foot");
        CompanionFixture f;
        f.playerOnFoot(f.bike->handleTrigger->position());
        f.walkInto(f.pillion->transform());
        f.gw.run(1.0);
        EXPECT_FALSE(f.pillion->riding);
        EXPECT_TRUE(f.walker());
    }
    {
        SCOPED_TRACE("player in the car, not on the bike");
        CompanionFixture f;
        f.seatPlayerIn(*f.car->sitPoint);
        f.walkInto(f.pillion->transform());
        f.gw.run(1.0);
        EXPECT_FALSE(f.pillion->riding);
    }
    {
        SCOPED_TRACE("a leave with nobody ever aboard");
        CompanionFixture f;
        f.pillion->OutGirlBike();
        f.gw.run(2.0);
        EXPECT_FALSE(f.pillion->riding);
        EXPECT_TRUE(f.seat().events().empty());
    }
    {
        SCOPED_TRACE("a leave asked every frame");
        CompanionFixture f;
        f.seatPlayerIn(*f.bike->sitPoint);
        f.walkInto(f.pillion->transform());
        ASSERT_TRUE(f.runUntil([&] { return f.pillion->riding; }, 0.5));
        f.gw.run(1.5);
        f.playerOnFoot(f.bike->handleTrigger->position());
        for (int i = 0; i < 60; ++i) {
            f.pillion->OutGirlBike();
            f.gw.step(1);
        }
        f.gw.run(3);
        EXPECT_EQ(f.seat().events().size(), 2u);
        EXPECT_TRUE(f.walker());
    }
}

}  // namespace
