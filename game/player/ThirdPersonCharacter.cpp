#include "game/player/ThirdPersonCharacter.h"

#include <cmath>
#include <utility>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kProbeLift = 0.1f;         // m, the ground probe starts this far up
constexpr float kTakeOffProbe = 0.1f;      // m, probe length right after a jump
constexpr float kRisingProbe = 0.01f;      // m, probe length while rising
constexpr float kAnimatorDampTime = 0.1f;  // s, damping of "Forward" and "Turn"
}  // namespace

void ThirdPersonCharacter::start() {
    engine::GameObject& self = gameObject();
    m_StepAudio = self.getComponent<engine::AudioSource>();
    characterAnimator = self.getComponent<engine::Animator>();
    m_Body = self.getComponent<engine::RigidBody>();
    m_BodyCapsule = self.getComponent<engine::CapsuleCollider>();
    m_StandingHeight = m_BodyCapsule->height();
    m_StandingCenter = m_BodyCapsule->center();
    m_StepDistance = 0;
    m_NextStepAt = 0;
    m_Body->setConstraints(engine::RigidbodyConstraints::FreezeRotation);
    m_BaseGroundCheckDistance = m_GroundCheckDistance;
}

void ThirdPersonCharacter::Move(Vec3 move, bool crouch, bool jump) {
    if (!math::isFinite(move)) move = Vec3(0);
    if (glm::length(move) > 1) move = glm::normalize(move);
    move = transform().inverseTransformDirection(move);
    headroomKnown_ = false;
    ProbeGround();
    move = math::projectOnPlane(move, m_FloorNormal);
    // atan2 of a signed zero pair is ±π: no move is no turn.
    m_TurnValue = (move.x == 0 && move.z == 0) ? 0.0f : std::atan2(move.x, move.z);
    m_ForwardValue = move.z;
    ApplyTurn();
    if (m_OnGround)
        HandleGrounded(crouch, jump);
    else
        HandleAirborne();
    SetCrouchCapsule(crouch);
    KeepCrouchUnderCeiling();
    DriveAnimator(move);
}

void ThirdPersonCharacter::ProbeGround() {
    const Vec3 origin = transform().position() + math::kUp * kProbeLift;
    const auto hit = engine::Physics::raycast(*this, origin, -math::kUp, m_GroundCheckDistance);
    if (hit) {
        m_FloorNormal = hit->normal;
        m_OnGround = true;
        characterAnimator->setApplyRootMotion(true);
    } else {
        m_OnGround = false;
        m_FloorNormal = math::kUp;
        characterAnimator->setApplyRootMotion(false);
    }
}

void ThirdPersonCharacter::ApplyTurn() {
    const float turnSpeed = math::lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardValue);
    transform().rotate(Vec3(0, m_TurnValue * turnSpeed * time().deltaTime(), 0));
}

void ThirdPersonCharacter::HandleGrounded(bool crouch, bool jump) {
    if (!jump || crouch || !characterAnimator->isCurrentState("Grounded")) return;
    const Vec3 v = m_Body->velocity();
    m_Body->setVelocity(Vec3(v.x, m_JumpPower, v.z));
    m_OnGround = false;
    characterAnimator->setApplyRootMotion(false);
    m_GroundCheckDistance = kTakeOffProbe;
}

void ThirdPersonCharacter::HandleAirborne() {
    if (engine::PhysicsSystem* physics = engine::Physics::of(*this)) {
        const Vec3 g = physics->gravity();
        // On top of the body's own gravity, so that the total is gravity × multiplier.
        m_Body->addForce(g * m_GravityMultiplier - g, engine::ForceMode::Acceleration);
    }
    // Landing is only looked for on the way down. A body that the solver stopped at exactly
    // zero vertical speed (a hard landing pushed back out of the floor) counts as coming
    // down too: with the short probe it would stay airborne for ever.
    m_GroundCheckDistance = m_Body->velocity().y <= 0 ? m_BaseGroundCheckDistance : kRisingProbe;
}

bool ThirdPersonCharacter::HeadroomBlocked() {
    if (headroomKnown_) return headroomBlocked_;
    const float r = m_BodyCapsule->radius() * kHalf;
    const Vec3 origin = m_Body->position() + math::kUp * r;
    headroomBlocked_ = engine::Physics::sphereCast(*this, origin, r, math::kUp, m_StandingHeight - r,
                                                   engine::Layers::kAll, engine::QueryTriggers::Ignore)
                           .has_value();
    headroomKnown_ = true;
    return headroomBlocked_;
}

void ThirdPersonCharacter::SetCrouchCapsule(bool crouch) {
    engine::CapsuleCollider& capsule = *m_BodyCapsule;
    if (m_OnGround && crouch) {
        if (m_Crouched) return;
        capsule.setHeight(capsule.height() * kHalf);
        capsule.setCenter(capsule.center() * kHalf);
        m_Crouched = true;
        return;
    }
    if (HeadroomBlocked()) {
        m_Crouched = true;
        return;
    }
    // Standing up again changes the world the next test sweeps, so that test sweeps anew;
    // with the capsule as it was, it would find what this one found.
    if (capsule.height() != m_StandingHeight || capsule.center() != m_StandingCenter) headroomKnown_ = false;
    capsule.setHeight(m_StandingHeight);
    capsule.setCenter(m_StandingCenter);
    m_Crouched = false;
}

void ThirdPersonCharacter::KeepCrouchUnderCeiling() {
    if (!m_Crouched && HeadroomBlocked()) m_Crouched = true;
}

void ThirdPersonCharacter::DriveAnimator(const Vec3& move) {
    engine::Animator& animator = *characterAnimator;
    const float dt = time().deltaTime();
    animator.setFloat("Forward", m_ForwardValue, kAnimatorDampTime, dt);
    animator.setFloat("Turn", m_TurnValue, kAnimatorDampTime, dt);
    animator.setBool("Crouch", m_Crouched);
    animator.setBool("OnGround", m_OnGround);
    if (!m_OnGround) animator.setFloat("Jump", m_Body->velocity().y);

    const float runCycle = math::clamp01(math::repeat(animator.normalizedTime(0) + m_RunCycleLegOffset, 1));
    const float jumpLeg = (runCycle < kHalf ? 1.0f : -1.0f) * m_ForwardValue;
    if (m_OnGround) animator.setFloat("JumpLeg", jumpLeg);

    const float speed = glm::length(move);
    if (!m_Crouched) AdvanceStepCycle(speed);
    animator.setSpeed(m_OnGround && speed > 0 ? m_AnimSpeedMultiplier : 1.0f);
}

void ThirdPersonCharacter::AdvanceStepCycle(float speed) {
    const Vec3 v = m_Body->velocity();
    // The fixed step, whoever calls: the cycle measures distance, not frames.
    if (glm::dot(v, v) > 0) m_StepDistance += speed * time().fixedDeltaTime();
    if (m_StepDistance > m_NextStepAt) {
        m_NextStepAt = m_StepDistance + m_StepInterval;
        if (footsSoundActive) PlayFootstep();
    }
}

void ThirdPersonCharacter::PlayFootstep() {
    if (!m_OnGround || m_FootstepSounds.empty()) return;
    engine::AudioSource& audio = *m_StepAudio;
    // Slot 0 holds the step heard last; with a single clip there is nothing to avoid.
    const size_t count = m_FootstepSounds.size();
    const size_t n = count == 1 ? 0 : size_t(random().range(1, int(count)));
    const auto clip = m_FootstepSounds[n];
    audio.setClip(clip);
    audio.playOneShot(clip);
    std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void ThirdPersonCharacter::onAnimatorMove() {
    const float dt = time().deltaTime();
    if (!m_OnGround || !(dt > 0)) return;
    Vec3 v = characterAnimator->deltaPosition() * m_MoveSpeedMultiplier / dt;
    v.y = m_Body->velocity().y;
    if (math::isFinite(v)) m_Body->setVelocity(v);
}

}  // namespace game
