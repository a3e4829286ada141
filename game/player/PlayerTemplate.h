#pragma once

namespace engine {
class GameObject;
class Scene;
class TemplateLibrary;
}  // namespace engine

namespace game {

// The player on foot: the player's figure with the on-foot animator, the motor with
// footsteps, the input reader, the rider's IK and a navigation obstacle that pedestrians
// walk round. Registered under the figure's name "PlayerController", replacing the bare
// model, so that scenes made from templates get the playable figure.
class PlayerTemplate {
public:
    // Adds (or replaces) "PlayerController" in `library`.
    static void registerIn(engine::TemplateLibrary& library);
    // Builds the player in `scene`, standing at the origin facing +Z.
    static engine::GameObject& build(engine::Scene& scene);
};

}  // namespace game
