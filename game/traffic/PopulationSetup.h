#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace game {

class AIContoller;

// Fills the game's city with traffic and pedestrians.
class PopulationSetup {
public:
    static constexpr int kCityVehicles = 12;  // the city's caps
    static constexpr int kCityHumans = 16;

    // Call once at start-up, before the content registers its scenes: registers the
    // pedestrian templates and adds the run-report field "population".
    static void install(engine::World& world);
    // In a scene with a traffic graph: the city's caps and templates on `manager`, and the spawner
    // ("AISpawner": AiSpawner following the player, CreateAI searching the way points'
    // trigger layer) with its PopulationRecord. Scenes without way points get nothing.
    static void addTo(engine::Scene& scene, AIContoller& manager);
    // The manager's counts and caps and the spawner's record; null without a manager.
    static nlohmann::json report();
};

}  // namespace game
