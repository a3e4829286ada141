#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class CapsuleCollider;
class RigidBody;
}  // namespace engine

namespace game {

// Moves a walking human (the player on foot, every pedestrian): turns the body toward the
// wanted direction, keeps it on the ground or lets it fly after a jump, halves the capsule
// while crouching, feeds the on-foot animator and plays footsteps. In the root-motion pass
// it turns the animation's own displacement into the rigid body's velocity, so the
// clips decide how fast the figure walks.
//
// The object must also carry a RigidBody, an Animator, a CapsuleCollider and an
// AudioSource; they are looked up at start and are required from then on.
class ThirdPersonCharacter : public engine::Component {
public:
    static constexpr float kHalf = 0.5f;  // crouched capsule scale, and the jump-leg phase split

    // Designer values.
    float m_MovingTurnSpeed = 360;      // deg/s per radian of turn, at full forward amount
    float m_StationaryTurnSpeed = 180;  // deg/s per radian of turn, standing
    float m_JumpPower = 12;             // m/s upward at take-off
    float m_GravityMultiplier = 2;      // gravity scale while airborne
    float m_RunCycleLegOffset = 0.2f;   // run-cycle phase added when choosing the jump leg
    float m_MoveSpeedMultiplier = 1;    // scale of the root-motion displacement
    float m_AnimSpeedMultiplier = 1;    // animator playback rate while moving on the ground
    float m_GroundCheckDistance = 0.1f; // m, current length of the ground probe

    engine::Required<engine::RigidBody> m_Body;
    engine::Required<engine::Animator> characterAnimator;
    bool m_OnGround = false;
    float m_BaseGroundCheckDistance = 0;  // m, m_GroundCheckDistance as it was at start
    float m_TurnValue = 0;                // rad, turn amount of the current step
    float m_ForwardValue = 0;             // forward amount of the current step
    engine::Vec3 m_FloorNormal{0};        // last ground normal; world up while airborne
    float m_StandingHeight = 0;           // m, capsule height taken at start
    engine::Vec3 m_StandingCenter{0};     // m, capsule centre (object space) taken at start
    engine::Required<engine::CapsuleCollider> m_BodyCapsule;
    bool m_Crouched = false;
    float m_StepInterval = 0;             // footstep spacing, in units of the step cycle
    bool footsSoundActive = false;
    std::vector<std::shared_ptr<const engine::AudioClip>> m_FootstepSounds;
    float m_StepDistance = 0;             // footstep cycle accumulator
    float m_NextStepAt = 0;               // cycle value of the next footstep
    engine::Required<engine::AudioSource> m_StepAudio;

    // One motor step: `move` is a world direction whose length (clamped to 1) is the
    // wanted speed fraction, `crouch` is held, `jump` a one-shot request. Call once per
    // physics step (the player) or per frame (pedestrians), after start. A non-finite
    // move counts as no move.
    void Move(engine::Vec3 move, bool crouch, bool jump);

    void start() override;
    void onAnimatorMove() override;

private:
    bool headroomKnown_ = false;    // headroomBlocked_ holds this step's sweep
    bool headroomBlocked_ = false;

    void ProbeGround();
    void ApplyTurn();
    void HandleGrounded(bool crouch, bool jump);
    void HandleAirborne();
    void SetCrouchCapsule(bool crouch);
    void KeepCrouchUnderCeiling();
    // The headroom sweep; its answer is kept for the rest of the step.
    bool HeadroomBlocked();
    void DriveAnimator(const engine::Vec3& move);
    void AdvanceStepCycle(float speed);
    void PlayFootstep();
};

}  // namespace game
