#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"
#include "engine/physics/CapsuleCollider.h"
#include "tests/game/companion/CompanionFixture.h"

namespace {

using companion_test::CompanionFixture;
using engine::Vec3;
namespace math = engine::math;

constexpr float kFrame = 1.0f / 60.0f;

float doorYaw(const CompanionFixture& f) {
    return math::angle(f.door->RightDoor->localRotation(), math::identity());
}

// With the player at the wheel, she walks into the passenger trigger and is aboard.
void board(CompanionFixture& f) {
    f.seatPlayerIn(*f.car->sitPoint);
    f.walkInto(f.door->transform());
    ASSERT_TRUE(f.runUntil([&] { return f.door->boarding; }, 0.5)) << "she never boarded";
}

// The whole way in, frame by frame, on the handler's own clock: the door opens from
// 0.5 s at 300 degrees/s (fully by 0.65 s) and shuts from 2.5 s; she rides on the seat,
// slides only once her door animation passes 0.8, at no more than 3 units/s, and at 3 s
// sits on the seat with GirlAI off and GirlSitIK on.
TEST(GirlDoorHandlerTest, BoardingFollowsTheDoorAndSeatTimeline) {
    CompanionFixture f;
    ASSERT_NO_FATAL_FAILURE(board(f));
    EXPECT_TRUE(f.passenger());
    EXPECT_TRUE(f.animator().getBool("OPEN_DOOR"));
    EXPECT_EQ(f.girl->transform().parent(), f.door->GirlSitPoint.get());
    const engine::Transform& seat = *f.door->GirlSitPoint;

    // On the seat's own axes: the car still rocks a little on its springs.
    const auto onSeat = [&] { return seat.inverseTransformPoint(f.girl->transform().position()); };
    Vec3 last = onSeat();
    float lastDoor = doorYaw(f);
    bool slid = false;
    float seatedAt = -1;  // openTimer when GirlAI went off
    while (f.door->openTimer < 3.2f) {
        const float gate = f.animator().normalizedTime(0);  // what the next frame's step reads
        const bool wasFollowing = f.ai->enabled();
        f.gw.step(1);
        const float t = f.door->openTimer, yaw = doorYaw(f);
        SCOPED_TRACE(t);
        if (t <= 0.5f) { EXPECT_LT(yaw, 1e-3f); }
        if (t >= 0.65f + kFrame && t <= 2.5f) { EXPECT_NEAR(yaw, 45, 0.01f); }
        if (t > 2.5f) { EXPECT_LE(yaw, lastDoor + 1e-3f); }
        if (t >= 2.65f + kFrame) { EXPECT_LT(yaw, 1e-3f); }
        EXPECT_LE(std::abs(yaw - lastDoor), 300 * kFrame + 0.01f);

        const Vec3 now = onSeat();
        const float step = glm::length(now - last);
        EXPECT_LE(step, 3 * kFrame + 1e-4f);
        if (f.animator().isCurrentState("Open Door") && gate <= 0.8f) { EXPECT_LT(step, 1e-5f) << "before the gate"; }
        slid = slid || step > 1e-3f;
        last = now;
        lastDoor = yaw;

        EXPECT_EQ(f.sitIK().IsSitting, !f.ai->enabled()) << "both switch in the same step";
        if (wasFollowing && !f.ai->enabled()) seatedAt = t;
    }
    EXPECT_NEAR(seatedAt, 3.0f, 1.5f * kFrame);
    EXPECT_TRUE(slid);
    EXPECT_LT(glm::length(f.girl->transform().position() - seat.position()), 1e-3f);
    EXPECT_LT(math::angle(f.girl->transform().rotation(), seat.rotation()), 0.1f);
    EXPECT_TRUE(f.passenger());
    ASSERT_EQ(f.seat().events().size(), 1u);
    EXPECT_TRUE(f.seat().events()[0].boarded);
    EXPECT_EQ(f.seat().holder(), f.door);
}

// Only the companion is taken, and only while the player sits in this car: as the seat's
// direct child named "PlayerController".
TEST(GirlDoorHandlerTest, TakesOnlyTheCompanionWhileThePlayerSitsInTheCar) {
    enum class Player { OnFoot, Seated, BelowTheSeat };
    struct Case {
        const char* what;
        bool companion;
        Player player;
        bool boards;
    };
    const Case cases[] = {
        {"the companion, the player seated", true, Player::Seated, true},
        {"the companion, the player on foot", true, Player::OnFoot, false},
        {"the companion, a 'PlayerController' deeper under the seat", true, Player::BelowTheSeat, false},
        {"a body without GirlAI, the player seated", false, Player::Seated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanionFixture f;
        if (c.player == Player::Seated) f.seatPlayerIn(*f.car->sitPoint);
        if (c.player == Player::BelowTheSeat) {
            engine::GameObject& cushion = f.gw.create("Cushion", f.car->sitPoint.get());
            f.seatPlayerIn(cushion.transform());
        }
        if (c.player == Player::OnFoot) f.playerOnFoot(Vec3(-3, 0, 0));
        engine::GameObject* walker = f.girl;
        if (!c.companion) {
            walker = &f.gw.create("Stranger");
            walker->transform().setPosition(Vec3(0, 0, -20));
            walker->addComponent<engine::RigidBody>().setConstraints(engine::RigidbodyConstraints::FreezeRotation);
            auto& capsule = walker->addComponent<engine::CapsuleCollider>();
            capsule.setHeight(1.7f);
            capsule.setCenter({0, 0.85f, 0});
            f.gw.step(2);
        }
        walker->transform().setPosition(f.door->transform().position());
        f.gw.run(1.0);
        EXPECT_EQ(f.door->boarding, c.boards);
        EXPECT_EQ(f.passenger(), c.boards);
        EXPECT_EQ(f.seat().events().size(), c.boards ? 1u : 0u);
    }
}

// OutGirlDoor sets her down by the trigger 3.1 s after the call: detached, solid, dynamic,
// "OPEN_DOOR" off, GirlSitIK off and GirlAI on, one step from the trigger towards the
// seat; the door then opens from 0.1 s and shuts from 1.5 s. Leaving during the way in
// still seats her at 3 s, and releases her 3.1 s after the call.
TEST(GirlDoorHandlerTest, LeavingSetsHerDownBesideTheCar3_1SecondsAfterTheCall) {
    for (double exitAt : {1.0, 3.6}) {
        SCOPED_TRACE(exitAt);
        CompanionFixture f;
        ASSERT_NO_FATAL_FAILURE(board(f));
        const double entry = f.now();
        f.gw.run(exitAt);
        f.playerOnFoot(f.car->handleTrigger->position());
        f.door->OutGirlDoor();
        const double call = f.now();

        ASSERT_TRUE(f.runUntil([&] { return f.now() - entry >= 3.0 + kFrame; }, 4));
        EXPECT_FALSE(f.ai->enabled()) << "seated first";
        EXPECT_TRUE(f.sitIK().IsSitting);
        ASSERT_TRUE(f.runUntil([&] { return f.now() - call >= 3.1 - 2 * kFrame; }, 4));
        EXPECT_TRUE(f.passenger()) << "not yet out";
        EXPECT_FALSE(f.ai->enabled());

        ASSERT_TRUE(f.runUntil([&] { return f.walker(); }, 0.2));
        EXPECT_NEAR(f.now() - call, 3.1, 2 * kFrame);
        EXPECT_FALSE(f.sitIK().IsSitting);
        EXPECT_FALSE(f.animator().getBool("OPEN_DOOR"));
        EXPECT_FALSE(f.door->boarding);
        EXPECT_TRUE(f.door->leaving);
        EXPECT_EQ(f.door->openTimer, 0);
        const engine::Transform& trigger = f.door->transform();
        const Vec3 towardSeat = math::moveTowards(trigger.position(), f.door->GirlSitPoint->position(), 3 * kFrame);
        EXPECT_LT(glm::length(f.girl->transform().position() - towardSeat), 0.02f);
        EXPECT_LT(math::angle(f.girl->transform().rotation(), trigger.rotation()), 250 * kFrame + 1);
        ASSERT_EQ(f.seat().events().size(), 2u);
        EXPECT_FALSE(f.seat().events()[1].boarded);
        EXPECT_EQ(f.seat().holder(), nullptr);

        f.gw.run(1.0);
        EXPECT_NEAR(doorYaw(f), 45, 0.01f) << "open again for her";
        f.gw.run(0.8);
        EXPECT_LT(doorYaw(f), 1e-3f) << "and shut";
        EXPECT_GT(f.girl->transform().position().y, -0.1f) << "standing on the street";
    }
}

// A leave asked for every frame of the way out releases her once; a leave with no
// companion ever aboard does nothing at all.
TEST(GirlDoorHandlerTest, RepeatedOrEmptyLeavesDoNothingMore) {
    {
        SCOPED_TRACE("asked every frame for 1.5 s");
        CompanionFixture f;
        ASSERT_NO_FATAL_FAILURE(board(f));
        f.gw.run(3.5);
        f.playerOnFoot(f.car->handleTrigger->position());
        for (int i = 0; i < 90; ++i) {
            f.door->OutGirlDoor();
            f.gw.step(1);
        }
        f.gw.run(6);
        ASSERT_EQ(f.seat().events().size(), 2u);
        EXPECT_FALSE(f.seat().events()[1].boarded);
        EXPECT_TRUE(f.walker());
    }
    {
        SCOPED_TRACE("no companion ever aboard");
        CompanionFixture f;
        const Vec3 at = f.girl->transform().position();
        f.door->OutGirlDoor();
        f.gw.run(4);
        EXPECT_FALSE(f.door->boarding);
        EXPECT_FALSE(f.door->leaving);
        EXPECT_LT(doorYaw(f), 1e-3f);
        EXPECT_TRUE(f.walker());
        EXPECT_LT(glm::length(f.girl->transform().position() - at), 0.05f);
        EXPECT_TRUE(f.seat().events().empty());
    }
}

// Once she is aboard, entering this trigger again, or another vehicle's, starts nothing:
// one boarding, one sequence, whose timing stands.
TEST(GirlDoorHandlerTest, ASecondEntryWhileAboardStartsNothing) {
    CompanionFixture f;
    ASSERT_NO_FATAL_FAILURE(board(f));
    engine::GameObject& rider = f.gw.create("PlayerController", f.bike->sitPoint.get());
    (void)rider;
    f.gw.run(1.0);
    const float timer = f.door->openTimer;
    f.door->onTriggerEnter(f.capsule());
    f.pillion->onTriggerEnter(f.capsule());
    EXPECT_EQ(f.door->openTimer, timer);
    EXPECT_FALSE(f.pillion->riding);
    EXPECT_EQ(f.seat().events().size(), 1u);
    f.gw.run(2.2);
    EXPECT_FALSE(f.ai->enabled()) << "seated on the first entry's clock";
    EXPECT_EQ(f.girl->transform().parent(), f.door->GirlSitPoint.get());
}

// A second OutGirlDoor with no boarding since sets her down at this car again, wherever
// she is; but one left over from before she boarded another vehicle never pulls her off it.
TEST(GirlDoorHandlerTest, ALeftOverLeaveNeverTakesHerFromAnotherSeat) {
    for (bool boardsTheBike : {false, true}) {
        SCOPED_TRACE(boardsTheBike ? "she boards the bike meanwhile" : "she walks meanwhile");
        CompanionFixture f;
        ASSERT_NO_FATAL_FAILURE(board(f));
        f.gw.run(3.5);
        f.playerOnFoot(Vec3(2, 0, -6));  // near enough for her to stand
        f.door->OutGirlDoor();
        ASSERT_TRUE(f.runUntil([&] { return f.walker(); }, 3.5));
        f.gw.run(0.5);
        f.girl->transform().setPosition(Vec3(-4, 0, -6));
        f.gw.step(2);

        f.door->OutGirlDoor();  // the player drives this car once more, alone, and gets out
        f.gw.run(1.0);
        if (boardsTheBike) {
            f.seatPlayerIn(*f.bike->sitPoint);
            f.walkInto(f.pillion->transform());
            ASSERT_TRUE(f.runUntil([&] { return f.pillion->riding; }, 0.5));
        }
        f.gw.run(2.5);
        if (boardsTheBike) {
            EXPECT_EQ(f.girl->transform().parent(), f.pillion->GirlSitPoint.get());
            EXPECT_TRUE(f.passenger());
            EXPECT_EQ(f.seat().holder(), f.pillion);
            EXPECT_TRUE(f.bikeIK().IsSitting);
        } else {
            EXPECT_LT(glm::length(f.girl->transform().position() - f.door->transform().position()), 0.2f);
            EXPECT_TRUE(f.walker());
        }
    }
}

}  // namespace
