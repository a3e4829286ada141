#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavArea.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/navigation/NavMesh.h"

namespace engine {

// Walks its object over the navigation mesh towards a destination, avoiding other agents
// and navigation obstacles. The NavigationSystem moves every agent once per frame in its
// animate() step, after the frame hooks: a destination set in update() is planned and
// walked in the same frame, and the values read in the next update() are those of the
// last move.
//
// The agent takes its place on the mesh when it is enabled (or, with no mesh yet, once a
// mesh is built) at the nearest mesh point within the mesh's point search distance.
// Disabling or removing the component takes it off the mesh.
//
// The mesh lies up to a cell or two above the ground it was built from. An object that
// something else holds up (a body standing on that ground) and leaves at most the mesh's
// climb above or below its place on the mesh keeps that height as the agent walks it:
// the agent carries it across and up and down with the mesh, and never lifts it off the
// ground to the mesh's own height.
class NavMeshAgent : public Component {
public:
    // Designer values; changes take effect in the next move.
    float radius = 0.4f;            // m, kept from other agents and obstacles
    float height = 1.8f;            // m
    float speed = 3.5f;             // m/s, top speed along the path
    float acceleration = 8;         // m/s², change of velocity per second
    float angularSpeed = 120;       // degrees/s, turning of the object (updateRotation)
    float stoppingDistance = 0;     // m, the agent stands once this close to the destination
    bool autoBraking = true;        // slows down to stand at the destination rather than overshoot
    int areaMask = kNavAllAreas;    // areas walked on
    bool updatePosition = true;     // the agent moves the object's position
    bool updateRotation = true;     // the agent turns the object to face where it walks

    // Plans a path to the mesh point nearest `target` (within the mesh's point search
    // distance). The path arrives in the next move (pathPending() until then). False, with
    // nothing changed, for a non-finite target, a target off the mesh or an agent that is
    // not on the mesh.
    bool setDestination(const Vec3& target);
    // Forgets the destination and the path; the agent slows to a stand.
    void resetPath();
    // Puts the agent at the mesh point nearest `position` at once (keeping its destination,
    // which is planned again). False, with nothing changed, when no mesh point is near.
    bool warp(const Vec3& position);

    Vec3 destination() const { return destination_; }
    // m/s, the velocity the agent wants to walk along its path (zero when standing, within
    // the stopping distance or without a path).
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    // m/s, the velocity it moved at in the last move, after avoiding others.
    Vec3 velocity() const { return velocity_; }
    // m, along the path to the destination; 0 without a path.
    float remainingDistance() const { return remainingDistance_; }
    bool pathPending() const { return pathPending_; }
    bool hasPath() const { return hasPath_; }
    NavMeshPathStatus pathStatus() const { return pathStatus_; }
    bool isOnNavMesh() const { return onNavMesh_; }
    // The agent's simulated position, on the mesh (where the object is when updatePosition
    // is set, give or take the height something else holds it at).
    Vec3 nextPosition() const { return nextPosition_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavigationSystem;
    friend struct NavigationSystem::Impl;
    NavigationSystem* system_ = nullptr;
    int slot_ = -1;
    Vec3 destination_{0};
    Vec3 desiredVelocity_{0};
    Vec3 velocity_{0};
    Vec3 nextPosition_{0};
    float remainingDistance_ = 0;
    NavMeshPathStatus pathStatus_ = NavMeshPathStatus::Invalid;
    bool pathPending_ = false;
    bool hasPath_ = false;
    bool onNavMesh_ = false;
};

}  // namespace engine
