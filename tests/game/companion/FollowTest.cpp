#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "game/companion/FindGirl.h"
#include "tests/fixtures/TestWorld.h"
#include "tests/game/companion/CompanionFixture.h"

namespace {

using companion_test::CompanionFixture;
using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

// She faces +Z; the player stands at `offset` from her. One frame later she has turned
// towards him on the level (or kept her rotation when he is straight above), and she has
// moved along her new facing at 1.5 units/s exactly when he is beyond 10 units.
TEST(GirlAITest, FollowsBeyondTenUnitsAndTurnsTowardsThePlayerAlways) {
    struct Case {
        const char* what;
        Vec3 offset;
        bool runs;
        bool turns;
    };
    const Case cases[] = {
        {"at exactly 10 she stands", {10, 0, 0}, false, true},
        {"just beyond she runs", {10.01f, 0, 0}, true, true},
        {"far off to one side", {-30, 0, 12}, true, true},
        {"straight above: no facing, she keeps her rotation", {0, 20, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanionFixture f;
        f.body().setKinematic(true);  // only GirlAI moves her
        engine::Transform& her = f.girl->transform();
        her.setRotation(math::identity());
        f.player->transform().setPosition(her.position() + c.offset);
        const Vec3 before = her.position();
        const Quat facing = her.rotation();
        f.gw.step(1);
        const float dt = 1.0f / 60.0f;

        EXPECT_EQ(f.animator().getBool("RUN"), c.runs);
        const Vec3 moved = her.position() - before;
        if (c.runs) {
            EXPECT_NEAR(glm::length(moved), f.ai->moveSpeed * 0.5f * dt, 1e-5f);
            EXPECT_LT(glm::length(glm::normalize(moved) - her.forward()), 1e-3f) << "along her facing";
        } else {
            EXPECT_EQ(moved, Vec3(0));
        }
        const float turned = math::angle(facing, her.rotation());
        if (c.turns) {
            Vec3 look = f.player->transform().position() - her.position();
            look.y = 0;
            const float left = math::angle(facing, math::lookRotation(look));
            EXPECT_GT(turned, 0.5f);
            EXPECT_NEAR(turned, left * dt * 5, 0.2f) << "a fifth of the way each second";
            EXPECT_NEAR(her.up().y, 1, 1e-5f) << "upright";
        } else {
            EXPECT_LT(turned, 1e-3f);
        }
    }
}

// FIND brings her back only when she is more than 80 units away: then she stands 10 ahead
// of the player and one unit up, with no rotation of her own.
TEST(FindGirlTest, PutsALostCompanionTenAheadOfThePlayer) {
    struct Case {
        float distance;
        bool placed;
    };
    for (const Case& c : {Case{80, false}, Case{80.01f, true}, Case{500, true}, Case{3, false}}) {
        SCOPED_TRACE(c.distance);
        testing_support::TestWorld tw;
        engine::Transform& player = tw.create("PlayerController").transform();
        player.setPositionAndRotation(Vec3(0, 0, 0), math::euler(0, 30, 0));
        engine::Transform& girl = tw.create("Companion").transform();
        const Quat her = math::euler(0, 70, 0);
        girl.setPositionAndRotation(Vec3(c.distance, 0, 0), her);
        auto& find = tw.create("FindGirl").addComponent<game::FindGirl>();
        find.Player = player;
        find.Girl = girl;

        find.FIND_GIRL();
        if (c.placed) {
            EXPECT_LT(glm::length(girl.position() - (Vec3(0, 1, 0) + player.forward() * 10.0f)), 1e-5f);
            EXPECT_LT(math::angle(girl.localRotation(), math::identity()), 1e-3f);
        } else {
            EXPECT_EQ(girl.position(), Vec3(c.distance, 0, 0));
            EXPECT_LT(math::angle(girl.rotation(), her), 1e-3f);
        }
    }
}

}  // namespace
