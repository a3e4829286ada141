#pragma once

#include <utility>
#include <vector>

#include "engine/core/Scene.h"

#include "content/models/CarModel.h"
#include "engine/core/Math.h"
#include "tests/fixtures/GameWorld.h"

namespace engine {
class GameObject;
}

namespace game {
class AIVehicle;
class Node;
class WaysControl;
}  // namespace game

namespace traffic_test {

// The headless scene for the traffic drivers: every engine service, a flat street (2 km
// across, top at y = 0, on the ground layer), the scene manager with the player standing
// far off at `kFarAway`, and lanes of way points laid by the test.
class TrafficScene {
public:
    static inline const engine::Vec3 kFarAway{900, 0, 900};

    // Lay lanes and junctions inside one build, so that the way points see their junction
    // objects at creation (their `nodeState` depends on it).
    template <class F>
    decltype(auto) build(F&& f) {
        return gw_.scene().build(std::forward<F>(f));
    }

    // One lane: way points "1", "2", ... 0.5 m above the street.
    struct Lane {
        std::vector<game::Node*> nodes;
        engine::GameObject* path = nullptr;
    };

    TrafficScene();
    ~TrafficScene();

    // A one-way ("OnWay") lane of `count` way points from `start`, `spacing` m apart along
    // `direction`, each `width` m wide.
    Lane addLane(const engine::Vec3& start, const engine::Vec3& direction, int count, float spacing = 20,
                 float width = 0.875f, const char* mode = "OnWay");
    // A junction object at `at` whose way 1 is the last way point of `arriving` and ways
    // 2.. the first way points of `leaving`; its light cycle is off.
    game::WaysControl& addJunction(const engine::Vec3& at, Lane& arriving, const std::vector<Lane*>& leaving);
    // One junction of several junction objects, as the city groups them: an object
    // "Junction" over them (as at a junction with lights).
    engine::GameObject& group(const std::vector<game::WaysControl*>& junctionObjects);
    // The same, keeping a JunctionClaim (the cars take it in turn).
    engine::GameObject& groupWithClaim(const std::vector<game::WaysControl*>& junctionObjects);
    // A traffic car placed as the spawner places one: on way point `index` of `lane` (on
    // the street under it), facing the next way point, heading forward along the lane.
    game::AIVehicle& addCar(const Lane& lane, int index, content::CarBody body = content::CarBody::Sedan);
    // A driver with no car under it, on its own object at `position` facing along `rotation`
    // (status `AI`, cruising throttle level 20, probes seeing every layer but the
    // triggers'), its probe origin "RaycastPoint" at the object's origin and a way point
    // "Far" 1 km ahead to steer for. Nothing publishes its speed: the test writes
    // `vehicleSpeed`.
    game::AIVehicle& addDriver(const engine::Vec3& position = {0, 0.5f, 0},
                               const engine::Quat& rotation = engine::Quat(1, 0, 0, 0));
    // A static box on the street (layer "Buildings", or `layer`), centred `size.y / 2` above it.
    engine::GameObject& addBlock(const engine::Vec3& at, const engine::Vec3& size, int layer = -1);
    // A pavement as the city lays one: a box of the ground layer tagged "pavement", kKerb m
    // high, over x minX..maxX and z minZ..maxZ.
    static constexpr float kKerb = 0.12f;
    engine::GameObject& addPavement(float minX, float maxX, float minZ, float maxZ);
    // A car parked as the city parks one: a traffic car with its engine off (`EmptyOff`,
    // so that its driver never runs), its origin at `position` on the street, facing along
    // `heading`.
    game::AIVehicle& addParkedCar(const engine::Vec3& position, const engine::Vec3& heading,
                                  content::CarBody body = content::CarBody::Sedan);
    // Whether the ground under `position` (looked for from 1 m above it) is street, as the
    // city's traffic watch tells it.
    bool onStreet(const engine::Vec3& position);

    testing_support::GameWorld& world() { return gw_; }
    engine::Scene& scene() { return gw_.scene(); }
    engine::GameObject& player() { return *player_; }
    // Game time in frames of 1/60 s.
    void run(double seconds) { gw_.run(seconds); }

private:
    testing_support::GameWorld gw_;
    engine::GameObject* player_ = nullptr;
    int paths_ = 0;
};

}  // namespace traffic_test
