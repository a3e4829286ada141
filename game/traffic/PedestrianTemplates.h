#pragma once

namespace engine {
class GameObject;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace game {

// The city's four pedestrians ("Pedestrian1" .. "Pedestrian4"): the content's figures
// with the on-foot animator and motor, a navigation agent, the wandering controller
// (AICharacterControl) with the death cry, and culling (DestroyGameObject) set beyond the
// spawner's reach so that a new pedestrian is not removed as soon as it appears.
class PedestrianTemplates {
public:
    // m: the spawner's candidates lie within 200 of the player and the street mesh is
    // close below them, so nearly every new pedestrian is kept.
    static constexpr float kClearDistance = 250;
    static constexpr float kWalkSpeed = 1.3f;     // m/s, the agent's top speed
    static constexpr float kStoppingDistance = 0.5f;  // m

    // Adds (or replaces) the four templates in `library`.
    static void registerAll(engine::TemplateLibrary& library);
    // Builds pedestrian `variant` (taken modulo 4) at the origin, facing +Z.
    static engine::GameObject& build(engine::Scene& scene, int variant);
};

}  // namespace game
