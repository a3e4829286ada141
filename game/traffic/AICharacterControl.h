#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace game {

class ThirdPersonCharacter;

// A pedestrian: wanders the navigation mesh from one random point to the next, its agent
// finding the way and the on-foot motor (ThirdPersonCharacter) walking and turning the
// figure at half the agent's wanted velocity. A "Vehicle" hitting it faster than 10 knocks
// it down once: the figure turns into its ragdoll under `playerRoot`, cries and is removed
// 10 s later (its spawner's mark then lowers the pedestrian count).
//
// The object carries a NavMeshAgent (on it or below), the motor, an Animator, a RigidBody,
// a Collider and an AudioSource; the ragdoll's bodies start kinematic, its colliders off.
class AICharacterControl : public engine::Component {
public:
    static constexpr float kStandingSpeed = 0.1f;  // m/s: below this the pedestrian picks a new destination
    static constexpr float kMoveScale = 0.5f;      // of the agent's wanted velocity fed to the motor
    static constexpr float kKnockDownSpeed = 10;   // m/s of the hitting vehicle's body, exceeded
    static constexpr float kRemovalDelay = 10;     // s after the knock-down
    static constexpr float kSearchFraction = 100;  // destination search radius = mesh box diagonal / this
    static constexpr int kWalkableAreas = 1;       // area 0 only

    engine::NavMeshAgent* agent() const;
    ThirdPersonCharacter* character() const;
    engine::Required<engine::Transform> playerRoot;  // root of the ragdoll limbs
    std::vector<std::shared_ptr<const engine::AudioClip>> deathSoundClips;

    bool knockedDown() const { return knockedDown_; }
    // The navigation mesh's box as last measured; the diagonal stays negative until a
    // measurement found a mesh.
    float navMeshSize() const { return navMeshSize_; }

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

protected:
    // Sends a standing pedestrian to a new random point of the mesh.
    virtual void UpdateDestination();

private:
    // A random point of the walkable mesh, or nothing (no mesh yet, or the draw found no
    // mesh near it): the pedestrian then tries again on a later frame.
    std::optional<engine::Vec3> RandomNavMeshPoint();
    void SetRagdoll(bool on);

    engine::Ref<engine::NavMeshAgent> agent_;
    engine::Ref<ThirdPersonCharacter> character_;
    engine::Vec3 navBoundsMin_{0};
    engine::Vec3 navBoundsMax_{0};
    float navMeshSize_ = -std::numeric_limits<float>::infinity();
    bool knockedDown_ = false;
};

}  // namespace game
