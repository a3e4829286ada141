#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Template.h"

namespace game {

class Node;

// The spawner: every frame it may place a pedestrian on the navigation mesh near its own
// position and traffic cars on way points in a ring round it, out of the main camera's
// view, keeping to the population manager's caps (AIContoller). Each spawned object gets a
// CountedMark, which lowers the count again whenever and however the object goes.
//
// Put it on the object that AiSpawner keeps at the player. The way points' trigger
// spheres must lie on a layer of `nodeMask`.
class CreateAI : public engine::Component {
public:
    static constexpr float kNodeSearchRadius = 300;   // m, round the spawner
    static constexpr float kRingInner = 200;          // m, a way point must lie beyond this...
    static constexpr float kRingOuter = 250;          // m, ...and nearer than this
    static constexpr float kScatterRadius = 200;      // m, pedestrian candidates round the spawner
    static constexpr float kMeshSearchDistance = 200; // m, candidate to mesh point
    static constexpr float kHumanClearance = 25;      // m, no human or vehicle this near a new pedestrian
    static constexpr float kDropHeight = 0.5f;        // m, a new car above the ground under its way point
    static constexpr const char* kVehicleName = "AIVehicle";

    uint32_t nodeMask = engine::Layers::kAll;
    float InstantiateTime = 2;  // s, pause after each attempt
    bool createVehicles = true;
    bool createHumans = true;

    // Tries to place one car from the manager's templates on `node` (see the .cpp for the
    // checks); makes nothing when it is blocked, at the cap or has no ground below.
    void InstantiateVehicle(Node& node);

    float vehicleTimer() const { return vehicleTimer_; }
    float humanTimer() const { return humanTimer_; }
    float spawnClearance() const { return spawnClearance_; }

    void update() override;

private:
    void SpawnHuman(const engine::TemplateRef& prefab);
    void searchWayPoints();

    float vehicleTimer_ = 0;     // s left before the next way-point search
    float humanTimer_ = 0;       // s left before the next pedestrian attempt
    float spawnClearance_ = 15;  // m round a way point that must hold no vehicle
};

}  // namespace game
