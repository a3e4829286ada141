#pragma once

#include <functional>

#include "engine/core/Math.h"
#include "game/traffic/VehicleStatus.h"
#include "tests/fixtures/GameWorld.h"

namespace engine {
class GameObject;
class RigidBody;
}  // namespace engine

namespace game {
class AIVehicle;
class BikeControl;
class GameControl;
class VehicleControl;
}  // namespace game

namespace vehicles_test {

// The headless scene for the car tests: every engine service, a flat static ground
// (tagged `groundTag`, top at y = 0, 2 km across, so no drive runs off it), the input hub in touch mode and cars
// made of boxes with the content car's child names, fitted out by CarTemplates::equip, or
// the content's motorbike fitted out by BikeTemplates::equip. Their traffic drivers are
// switched off: the tests write the AI commands themselves.
class CarScene {
public:
    explicit CarScene(const char* groundTag = "street");
    ~CarScene();

    using Tune = std::function<void(game::VehicleControl&)>;
    // A car on the ground at `position` facing +Z; `tune` runs before its start step.
    game::VehicleControl& addCar(game::VehicleStatus status, const engine::Vec3& position = {0, 0, 0},
                                 const Tune& tune = {});

    using BikeTune = std::function<void(game::BikeControl&)>;
    // A motorbike on the ground at `position` facing +Z; `tune` runs before its start step.
    game::BikeControl& addBike(game::VehicleStatus status, const engine::Vec3& position = {0, 0, 0},
                               const BikeTune& tune = {});

    testing_support::GameWorld& world() { return gw_; }
    engine::Scene& scene() { return gw_.scene(); }
    game::GameControl& hub() { return *hub_; }
    engine::GameObject& ground() { return *ground_; }
    // Physics steps (one frame of 0.02 s each).
    void steps(int n) { gw_.step(n, 0.02f); }
    // Steps until `done` or `seconds` of game time pass; false on time-out.
    bool stepUntil(const std::function<bool()>& done, double seconds);

private:
    testing_support::GameWorld gw_;
    game::GameControl* hub_ = nullptr;
    engine::GameObject* ground_ = nullptr;
};

game::AIVehicle& aiOf(game::VehicleControl& car);
engine::RigidBody& bodyOf(game::VehicleControl& car);
game::AIVehicle& aiOf(game::BikeControl& bike);
engine::RigidBody& bodyOf(game::BikeControl& bike);
// The car's speed in the controller's measure, along its own forward axis (negative backwards).
float forwardSpeed(game::VehicleControl& car);
float forwardSpeed(game::BikeControl& bike);

}  // namespace vehicles_test
