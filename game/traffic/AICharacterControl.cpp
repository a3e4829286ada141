/*
 * Steers a wandering figure and turns it into a ragdoll when a vehicle hits it. Each frame, once
 * no path is pending, a nearly still agent gets a new random destination, and the agent's desired
 * velocity, scaled down, goes to the motor. The mesh box behind the random draws is measured on
 * first success and then reused. A hard enough collision ends this loop for good: the component is
 * destroyed, the parts that move the figure are switched off and the limbs are handed to physics.
 */
#include "game/traffic/AICharacterControl.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

using engine::Vec3;

engine::NavMeshAgent* AICharacterControl::agent() const { return agent_.get(); }

ThirdPersonCharacter* AICharacterControl::character() const { return character_.get(); }

void AICharacterControl::start() {
    agent_ = gameObject().getComponentInChildren<engine::NavMeshAgent>();
    character_ = gameObject().getComponent<ThirdPersonCharacter>();
    if (engine::NavMeshAgent* a = agent_.get()) {
        // The motor turns the figure in Move, so an agent that also rotated it would compete with
        // that.
        a->updateRotation = false;
        a->updatePosition = true;
    }
}

void AICharacterControl::update() {
    engine::NavMeshAgent* a = agent_.get();
    if (a == nullptr || !a->isActiveAndEnabled()) return;
    // An agent waiting for its path may still be slow enough to count as standing, and
    // UpdateDestination would then replace the destination it was just given.
    if (a->pathPending()) return;
    UpdateDestination();
    // Within the stopping distance Move still runs with zero, so ground probing and the animator
    // keep updating. Move clamps the length to 1: a desired velocity of 1.6 gives 0.8, while 3
    // gives 1.5 and is cut to 1.
    const Vec3 move = a->remainingDistance() > a->stoppingDistance ? a->desiredVelocity() * kMoveScale : Vec3(0);
    engine::Required<ThirdPersonCharacter>(character_).require().Move(move, false, false);
}

void AICharacterControl::UpdateDestination() {
    engine::NavMeshAgent& a = *agent_;
    // The negated comparison also returns when the speed is NaN.
    if (!(glm::length(a.desiredVelocity()) < kStandingSpeed)) return;
    if (const std::optional<Vec3> to = RandomNavMeshPoint()) a.setDestination(*to);
}

std::optional<Vec3> AICharacterControl::RandomNavMeshPoint() {
    const engine::NavigationSystem* navigation = world().system<engine::NavigationSystem>();
    if (navigation == nullptr) return std::nullopt;
    if (navMeshSize_ < 0) {
        // No mesh (not built yet, or empty) leaves the box unmeasured: a box of infinities
        // would only give points at infinity. Measure again at the next draw.
        if (!navigation->navMesh().vertexBounds(navBoundsMin_, navBoundsMax_)) return std::nullopt;
        navMeshSize_ = glm::distance(navBoundsMin_, navBoundsMax_);
    }
    engine::Random& r = random();
    const float x = r.range(navBoundsMin_.x, navBoundsMax_.x);
    const float y = r.range(navBoundsMin_.y, navBoundsMax_.y);
    const float z = r.range(navBoundsMin_.z, navBoundsMax_.z);
    // The point is drawn from the whole box and may lie far from any surface, so an empty result
    // is normal. A box diagonal of 500 searches within 5 of the point.
    const engine::NavMeshHit hit = navigation->samplePosition(Vec3(x, y, z), navMeshSize_ / kSearchFraction, kWalkableAreas);
    if (!hit.found) return std::nullopt;
    return hit.position;
}

void AICharacterControl::onCollisionEnter(const engine::Collision& collision) {
    // Two vehicles (or two of one vehicle's colliders) may begin touching in one step.
    if (knockedDown_) return;
    if (collision.gameObject == nullptr || !collision.gameObject->compareTag("Vehicle")) return;
    // Tests the vehicle's own speed, not the relative one; exactly 10 does not knock down.
    if (collision.rigidbody == nullptr || !(glm::length(collision.rigidbody->velocity()) > kKnockDownSpeed)) return;
    knockedDown_ = true;

    engine::GameObject& self = gameObject();
    // The code below still uses members, so it depends on this destruction not taking effect
    // before the method returns.
    scene().destroy(*this);
    if (auto* body = self.getComponent<engine::RigidBody>()) body->setKinematic(true);
    if (auto* collider = self.getComponent<engine::Collider>()) collider->setTrigger(true);
    // Switched off before the limbs are released, as a running animator would keep posing them
    // against the physics.
    if (auto* animator = self.getComponent<engine::Animator>()) animator->setEnabled(false);
    if (engine::NavMeshAgent* a = agent_.get()) scene().destroy(*a);
    if (ThirdPersonCharacter* motor = character_.get()) motor->setEnabled(false);
    SetRagdoll(true);
    if (!deathSoundClips.empty()) {
        // The draw must exclude its upper bound: three clips need an index from 0 to 2.
        const auto& clip = deathSoundClips[size_t(random().range(0, int(deathSoundClips.size())))];
        if (auto* source = self.getComponent<engine::AudioSource>()) {
            source->setClip(clip);
            source->play();
        }
    }
    scene().destroy(self, kRemovalDelay);
}

void AICharacterControl::SetRagdoll(bool on) {
    engine::GameObject& limbs = playerRoot->gameObject();
    // The two flags run opposite ways: a limp figure needs its bodies non-kinematic and its
    // colliders enabled.
    for (engine::RigidBody* b : limbs.getComponentsInChildren<engine::RigidBody>(true)) b->setKinematic(!on);
    for (engine::Collider* c : limbs.getComponentsInChildren<engine::Collider>(true)) c->setEnabled(on);
}

}  // namespace game
