/*
 * Checks how ThirdPersonUserControl turns input into a move vector and a jump request for the
 * character. The hub's control mode selects which axes are read, and the camera's flattened
 * forward and its right give them a direction in the world. A touch jump is picked up in a frame
 * and spent in a physics step, so the jump test mixes frames too short for physics with a full
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "tests/game/player/OnFootFixture.h"

using namespace engine;
using game::ControlMode;
using game::GameControl;
using onfoot_test::OnFootFixture;

namespace {

// A frame too short for a physics step: only the frame hooks run.
constexpr float kNoStepFrame = 0.001f;

TEST(ThirdPersonUserControlTest, TouchJumpIsLatchedOnceAndTakenByTheNextPhysicsStep) {
    OnFootFixture f;
    f.hub->controlMode = ControlMode::touch;
    f.gw.step(30);
    f.hub->Jumping();
    f.gw.step(1, kNoStepFrame);
    EXPECT_TRUE(f.control->jumpRequested);
    EXPECT_FALSE(GameControl::jump);  // consumed by the latch
    f.gw.step(3, kNoStepFrame);  // still latched, nothing more taken
    EXPECT_TRUE(f.control->jumpRequested);
    EXPECT_LT(std::abs(f.body->velocity().y), 0.5f);
    // A frame as long as the fixed step brings the physics step that spends the request and
    // launches the character.
    f.gw.step(1, Time::kFixedDeltaTime);
    EXPECT_FALSE(f.control->jumpRequested);
    EXPECT_GT(f.body->velocity().y, 8.0f);
    EXPECT_FALSE(f.motor->m_OnGround);
    // The hub's flag was cleared when the request was latched, so further frames find nothing to
    // latch again.
    f.gw.step(3, kNoStepFrame);
    EXPECT_FALSE(f.control->jumpRequested);
}

TEST(ThirdPersonUserControlTest, SimpleModeLeavesTheHubsJumpAlone) {
    OnFootFixture f;
    f.gw.step(30);
    f.hub->Jumping();
    f.gw.step(10);
    // Nothing takes the flag in this mode: it is still set after ten frames and the player has not
    // left the ground.
    EXPECT_TRUE(GameControl::jump);
    EXPECT_TRUE(f.motor->m_OnGround);
}

TEST(ThirdPersonUserControlTest, AxesFollowTheControlMode) {
    struct Case { ControlMode mode; const char* horizontal; const char* vertical; };
    for (const Case c : {Case{ControlMode::simple, "Horizontal", "Vertical"},
                         Case{ControlMode::touch, "HorizontalJoystick", "VerticalJoystick"}}) {
        OnFootFixture f;
        f.hub->controlMode = c.mode;
        f.cameraBehind(90);  // looking along +X
        f.gw.input().setVirtualAxis(c.horizontal, 0.5f);
        f.gw.input().setVirtualAxis(c.vertical, 1);
        // The other mode's axes are ignored.
        f.gw.input().setVirtualAxis(c.mode == ControlMode::simple ? "VerticalJoystick" : "Vertical", -1);
        f.gw.step(2);
        EXPECT_FLOAT_EQ(f.control->verticalInput, 1);
        EXPECT_FLOAT_EQ(f.control->horizontalInput, 0.5f);
        const Vec3 right = f.camera->transform().right();
        // Full forward plus half right is about 1.12 long; the control passes it on without
        // cutting it to 1.
        const Vec3 expected = Vec3(1, 0, 0) + 0.5f * right;
        EXPECT_NEAR(glm::length(f.control->moveVector - expected), 0, 1e-4f);
    }
}

TEST(ThirdPersonUserControlTest, ShiftWalksAtHalfTheStick) {
    OnFootFixture f;
    f.cameraBehind(0);
    f.gw.input().setVirtualAxis("Vertical", 1);
    f.gw.input().postKey(Key::LeftShift, true);
    f.gw.step(2);
    EXPECT_NEAR(glm::length(f.control->moveVector), 0.5f, 1e-4f);
}

TEST(ThirdPersonUserControlTest, CameraLookingStraightDownMovesOnlySideways) {
    OnFootFixture f;
    // Pitched by 90 degrees, the camera's forward has no horizontal part. The flattened forward
    // must then be exactly zero rather than the result of normalising a zero vector, which leaves
    // only the sideways axis.
    f.camera->transform().setPositionAndRotation(Vec3(0, 10, 0), math::euler(90, 0, 0));
    f.gw.input().setVirtualAxis("Vertical", 1);
    f.gw.input().setVirtualAxis("Horizontal", 1);
    f.gw.step(2);
    EXPECT_EQ(f.control->cameraForwardFlat, Vec3(0));
    EXPECT_NEAR(glm::length(f.control->moveVector - f.camera->transform().right()), 0, 1e-4f);
}

TEST(ThirdPersonUserControlTest, WithoutAMainCameraItWarnsAndUsesWorldAxes) {
    LogCapture log;
    OnFootFixture f;
    // The camera is switched off before the first step, so the control finds none when it looks.
    f.camera->setActive(false);
    f.gw.input().setVirtualAxis("Vertical", 1);
    f.gw.input().setVirtualAxis("Horizontal", -1);
    f.gw.step(2);
    EXPECT_EQ(log.count(game::ThirdPersonUserControl::kNoCameraWarning), 1);
    EXPECT_FALSE(f.control->cameraTransform);
    // Vertical 1 goes to +Z and horizontal -1 to -X, giving (-1, 0, 1).
    EXPECT_NEAR(glm::length(f.control->moveVector - Vec3(-1, 0, 1)), 0, 1e-5f);
}

}  // namespace
