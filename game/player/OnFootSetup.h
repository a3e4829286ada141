#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace game {

class AIContoller;

// Puts the player on foot into the game's scenes.
class OnFootSetup {
public:
    // Call once at start-up, before the content registers its scenes: registers the
    // "PlayerController" template and adds the run-report field "player" (see
    // playerReport). Pass addTo as the scenes' after-build step.
    static void install(engine::World& world);
    // Adds to a built scene holding an object "PlayerController": the input hub (unless
    // the scene has one), and on the main camera (made when there is none) the on-foot
    // camera, placed behind the player, with the chase camera beside it switched off, and
    // the population manager holding both. Returns the manager, or null (and changes
    // nothing) when the scene has no player. Call while the scene is being built or once
    // it is complete, never twice for one scene.
    static AIContoller* addTo(engine::Scene& scene);
    // The player's world position (m), heading (degrees), whether it stands on the ground
    // and is crouched; null when the scene has no player.
    static nlohmann::json playerReport(const engine::Scene& scene);
};

}  // namespace game
