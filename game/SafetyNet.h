#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Bounds.h"

namespace engine {
class GameObject;
class RigidBody;
class Scene;
}  // namespace engine

namespace game {

// Catches what falls out of the world. The world is the box round the scene's static
// colliders, measured at start. Every frame each rigid body that is not kinematic (the
// list is taken again every kScanSeconds, so a new or released body is watched from then
// on) is checked: one below the world's floor by more than kFallDepth, beyond its sides by
// more than kOutreach, or at a non-finite position has left it. The player, the companion
// and every vehicle (the objects named "PlayerController" and "Companion", and those
// carrying an AIVehicle) are put back on the nearest free spot of road (ground tagged
// `roadTag`; any level ground when there is none), upright, facing as before and at rest,
// with one log line (one with no free ground within kSearchRadius is made kinematic where
// it is, with one log line). Anything else that fell (a loose body, a thrown driver, debris) is
// removed with one log line, together with the largest part of its hierarchy that holds
// no static collider, no keeper and only bodies below every static collider.
//
// The game's set-up adds one to every scene it builds (addTo). A scene without static
// colliders has no world to fall out of: the net then does nothing. Main thread only.
class SafetyNet : public engine::Component {
public:
    static constexpr float kFallDepth = 20;      // m below the lowest static collider
    static constexpr float kOutreach = 500;      // m beyond the world's sides
    static constexpr float kSearchRadius = 400;  // m round the fall within which a road is looked for
    static constexpr float kSearchStep = 2;      // m between the rings of the search
    static constexpr float kVehicleLift = 1;     // m above the road a vehicle's root is set down
    static constexpr float kWalkerLift = 0.05f;  // m above the road a figure's feet are set down
    static constexpr double kScanSeconds = 2;    // s of game time between two lists of the bodies

    std::string roadTag = "street";  // the ground a rescue looks for first; any ground after that

    // Adds the net (an object "SafetyNet") to a built scene and returns it.
    static SafetyNet& addTo(engine::Scene& scene);

    // The box round the static colliders (valid once `hasWorld()`).
    const engine::Bounds& world() const { return world_; }
    bool hasWorld() const { return hasWorld_; }
    // Whether a point counts as out of the world.
    bool isOut(const engine::Vec3& p) const;
    int rescues() const { return rescues_; }
    int removals() const { return removals_; }
    // The lowest height (m) of the scene's dynamic bodies now, and how many of them stand at a
    // non-finite position; for run reports.
    struct Survey {
        float lowestY = 0;
        int nonFinite = 0;
    };
    Survey survey() const;

    void start() override;
    void update() override;

private:
    // The player, companion or vehicle at or above `object`, or null.
    static engine::GameObject* keeperOf(engine::GameObject& object);
    void rescue(engine::GameObject& keeper);
    // `at`: where the body that fell out is.
    void remove(engine::GameObject& fallen, const engine::Vec3& at);
    // The hierarchy below `object` holds no static collider and no keeper, and all its
    // bodies are below the world.
    bool onlyFallen(engine::GameObject& object) const;
    // A free spot on the ground near `near` for `keeper`, searched in rings; false when
    // there is none within kSearchRadius.
    bool findGround(const engine::Vec3& near, engine::GameObject& keeper, bool roadOnly, engine::Vec3& spot) const;

    std::vector<engine::Ref<engine::RigidBody>> bodies_;  // the scene's dynamic bodies, in creation order
    double nextScan_ = 0;  // level time of the next list
    engine::Bounds world_;
    engine::Bounds roads_;  // round the static colliders tagged roadTag
    bool hasWorld_ = false;
    bool hasRoads_ = false;
    int rescues_ = 0;
    int removals_ = 0;
};

}  // namespace game
