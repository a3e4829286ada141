#pragma once

#include <vector>

#include "engine/core/Template.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace game {

// The cars the spawner puts on the city's lanes: the traffic car templates with a body
// colour and suspension of their own (AiVehicleCustoms on the "CarBody" paint) and
// culling set beyond the spawner's ring, so that a new car is not removed as soon as it
// appears.
class SpawnedCarTemplates {
public:
    // m: cars appear up to 250 from the player, and the chase camera that culling
    // measures from trails a driven car by a few metres.
    static constexpr float kClearDistance = 300;
    static constexpr const char* kBodyMaterial = "CarBody";

    // One template per traffic car body, for the manager's `vehiclesPrefabs`.
    static std::vector<engine::TemplateRef> all();
    // Fits a built traffic car for spawning (as the templates do).
    static engine::GameObject& fit(engine::GameObject& car);
};

}  // namespace game
