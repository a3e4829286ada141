#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "content/sounds/GameSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "tests/game/player/OnFootFixture.h"

using namespace engine;
using onfoot_test::OnFootFixture;

namespace {

TEST(ThirdPersonCharacterTest, WalkingForwardMovesAwayFromTheCamera) {
    for (float heading : {0.0f, 45.0f, 90.0f, 180.0f, 250.0f, -135.0f}) {
        SCOPED_TRACE(heading);
        OnFootFixture f;
        f.cameraBehind(heading);
        f.gw.step();
        const Vec3 start = f.player->transform().position();
        f.gw.input().postAxisHold("Vertical", 1);
        f.gw.run(2.0);
        const Vec3 moved = f.player->transform().position() - start;
        const Vec3 away(std::sin(heading * math::kDeg2Rad), 0, std::cos(heading * math::kDeg2Rad));
        EXPECT_GT(glm::dot(moved, away), 2.0f);                            // ran, not crept
        EXPECT_LT(glm::length(moved - away * glm::dot(moved, away)), 0.5f);  // straight away
        EXPECT_GT(glm::dot(f.player->transform().forward(), away), 0.95f);  // facing where it goes
        EXPECT_NEAR(f.player->transform().position().y, 0, 0.1f);          // on the floor
        EXPECT_TRUE(f.motor->m_OnGround);
    }
}

TEST(ThirdPersonCharacterTest, MoveClampsAndConvertsIntoTheCharactersFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vec3 move; float turn, forward; };
    const Case cases[] = {
        {{0, 0, 1}, 0, 1},
        {{0, 0, 3}, 0, 1},                 // clamped to length 1
        {{3, 0, 0}, math::kPi / 2, 0},     // to the right
        {{0, 0, -1}, math::kPi, -1},       // behind
        {{0.3f, 0, 0.4f}, std::atan2(0.3f, 0.4f), 0.4f},
        {{0, 0, 0}, 0, 0},                 // no move is no turn
        {{nan, 0, 1}, 0, 0},               // taken as no move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << " " << c.move.y << " " << c.move.z);
        OnFootFixture f;
        f.player->transform().setRotation(math::euler(0, 180, 0));  // facing -Z
        f.control->setEnabled(false);
        f.gw.step(10);
        f.motor->Move(-c.move, false, false);  // world -move is local +move
        EXPECT_NEAR(f.motor->m_TurnValue, c.turn, 1e-4f);
        EXPECT_NEAR(f.motor->m_ForwardValue, c.forward, 1e-4f);
        if (glm::length(c.move) == 0 || std::isnan(c.move.x)) {
            EXPECT_EQ(f.animator->speed(), 1.0f);
        }
    }
}

TEST(ThirdPersonCharacterTest, CrouchHalvesTheCapsuleAndStaysDownUnderALowCeiling) {
    OnFootFixture f;
    f.gw.step(10);
    const float standing = f.capsule->height();
    const Vec3 centre = f.capsule->center();
    f.gw.input().postKey(Key::C, true);
    f.gw.step(5);
    EXPECT_TRUE(f.motor->m_Crouched);
    EXPECT_FLOAT_EQ(f.capsule->height(), standing * 0.5f);
    EXPECT_FLOAT_EQ(f.capsule->center().y, centre.y * 0.5f);
    EXPECT_TRUE(f.animator->getBool("Crouch"));

    // A ceiling 1.2 m up: above the crouched capsule, below the standing one.
    GameObject& ceiling = f.box("Ceiling", Vec3(0, 1.45f, 0), Vec3(4, 0.5f, 4));
    f.gw.input().postKey(Key::C, false);
    f.gw.step(30);
    EXPECT_TRUE(f.motor->m_Crouched);
    EXPECT_FLOAT_EQ(f.capsule->height(), standing * 0.5f);

    f.gw.scene().destroy(ceiling);
    f.gw.step(3);
    EXPECT_FALSE(f.motor->m_Crouched);
    EXPECT_FLOAT_EQ(f.capsule->height(), standing);
    EXPECT_FLOAT_EQ(f.capsule->center().y, centre.y);
}

TEST(ThirdPersonCharacterTest, StandingUnderALowCeilingCountsAsCrouchedWithTheCapsuleKept) {
    OnFootFixture f;
    f.gw.step(10);
    const float standing = f.capsule->height();
    ASSERT_FALSE(f.motor->m_Crouched);
    // Each step looks again: a ceiling put over the standing figure, and taken away, is seen
    // in the next steps.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        GameObject& ceiling = f.box("Ceiling", Vec3(0, 1.45f, 0), Vec3(4, 0.5f, 4));
        f.gw.step(2);
        EXPECT_TRUE(f.motor->m_Crouched);
        EXPECT_TRUE(f.animator->getBool("Crouch"));
        EXPECT_FLOAT_EQ(f.capsule->height(), standing) << "not crouching: the capsule keeps its form";
        f.gw.scene().destroy(ceiling);
        f.gw.step(2);
        EXPECT_FALSE(f.motor->m_Crouched);
        EXPECT_FALSE(f.animator->getBool("Crouch"));
    }
}

TEST(ThirdPersonCharacterTest, JumpsOnlyFromTheGroundAndNotWhileCrouching) {
    OnFootFixture f;
    f.gw.step(30);
    ASSERT_TRUE(f.motor->m_OnGround);

    // Crouching: the request is ignored.
    f.gw.input().postKey(Key::C, true);
    f.gw.step(5);
    f.gw.input().postKey(Key::Space, true);
    f.gw.step(3);
    f.gw.input().postKey(Key::Space, false);
    f.gw.step();
    EXPECT_LT(std::abs(f.body->velocity().y), 0.5f);
    f.gw.input().postKey(Key::C, false);
    f.gw.step(30);
    ASSERT_TRUE(f.animator->isCurrentState("Grounded")) << f.animator->currentStateName();

    f.gw.input().postKey(Key::Space, true);
    f.gw.step(3);
    f.gw.input().postKey(Key::Space, false);
    EXPECT_FALSE(f.motor->m_OnGround);
    EXPECT_GT(f.body->velocity().y, 8.0f);
    EXPECT_FLOAT_EQ(f.motor->m_GroundCheckDistance, 0.01f);  // rising: the probe is short

    // A second press in the air gives nothing: the rise keeps slowing.
    f.gw.step(10);
    const float rising = f.body->velocity().y;
    f.gw.input().postKey(Key::Space, true);
    f.gw.step(2);
    f.gw.input().postKey(Key::Space, false);
    EXPECT_LT(f.body->velocity().y, rising);
    EXPECT_LT(f.animator->getFloat("Jump"), rising);  // "Jump" carries the vertical speed

    f.gw.run(3.0);  // falls with twice gravity and lands
    EXPECT_TRUE(f.motor->m_OnGround);
    EXPECT_FLOAT_EQ(f.motor->m_GroundCheckDistance, f.motor->m_BaseGroundCheckDistance);
    EXPECT_NEAR(f.player->transform().position().y, 0, 0.1f);
}

// Turning and the animator's damping run in the physics step, so they depend on the
// number of steps, not on the frame rate.
TEST(ThirdPersonCharacterTest, TurningAndDampingAreTheSameAtThirtyAndSixtyFramesPerSecond) {
    struct Sample { float yaw, forward, turn; };
    const auto runAt = [](int fps) {
        OnFootFixture f;
        f.cameraBehind(0);
        f.gw.step(1, 1.0f / float(fps));
        // A virtual axis has no key smoothing, which would follow the frame rate.
        f.gw.input().setVirtualAxis("Horizontal", 1);
        f.gw.input().setVirtualAxis("Vertical", 0.3f);
        std::vector<Sample> out;
        for (int i = 0; i < 4; ++i) {
            f.gw.step(fps / 10, 1.0f / float(fps));  // 0.1 s: five physics steps
            out.push_back({f.yaw(), f.animator->getFloat("Forward"), f.animator->getFloat("Turn")});
        }
        return out;
    };
    const std::vector<Sample> at30 = runAt(30), at60 = runAt(60);
    for (size_t i = 0; i < at30.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(at30[i].yaw, at60[i].yaw, 0.05f);
        EXPECT_NEAR(at30[i].forward, at60[i].forward, 1e-3f);
        EXPECT_NEAR(at30[i].turn, at60[i].turn, 1e-3f);
    }
    EXPECT_GT(at60[0].turn, 0.1f);  // it was turning
}

TEST(ThirdPersonCharacterTest, RootMotionWithNoFrameTimeLeavesTheVelocity) {
    OnFootFixture f;
    f.gw.input().postAxisHold("Vertical", 1);
    f.gw.run(1.0);
    const Vec3 before = f.body->velocity();
    ASSERT_GT(glm::length(before), 1.0f);
    f.gw.step(1, 0.0f);
    EXPECT_EQ(f.body->velocity(), before);
}

// Which footstep clips sound over a walk, in order (a change of the source's clip is a step).
std::vector<const AudioClip*> footsteps(std::vector<std::shared_ptr<const AudioClip>> clips) {
    OnFootFixture f;
    f.motor->m_FootstepSounds = std::move(clips);
    auto* audio = f.player->getComponent<AudioSource>();
    f.gw.input().postAxisHold("Vertical", 1);
    std::vector<const AudioClip*> heard;
    for (int i = 0; i < 180; ++i) {
        const float before = f.motor->m_NextStepAt;
        f.gw.step();
        if (f.motor->m_NextStepAt != before) heard.push_back(audio->clip().get());
    }
    return heard;
}

TEST(ThirdPersonCharacterTest, FootstepsPlayTheClipsThereAre) {
    const auto& all = content::GameSounds::get().footsteps;
    ASSERT_GE(all.size(), 2u);
    const AudioClip* a = all[0].get();
    const AudioClip* b = all[1].get();

    const auto none = footsteps({});
    ASSERT_GT(none.size(), 4u);
    for (const AudioClip* c : none) EXPECT_EQ(c, nullptr);

    const auto one = footsteps({all[0]});
    ASSERT_GT(one.size(), 4u);
    for (const AudioClip* c : one) EXPECT_EQ(c, a);

    const auto two = footsteps({all[0], all[1]});
    ASSERT_GT(two.size(), 4u);
    // Slot 0 is the step heard last, so the first step is the other clip; then they alternate.
    EXPECT_EQ(two[0], b);
    for (size_t i = 1; i < two.size(); ++i) {
        EXPECT_NE(two[i], two[i - 1]) << i;
        EXPECT_TRUE(two[i] == a || two[i] == b);
    }
}

}  // namespace
