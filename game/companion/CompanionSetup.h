#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace engine {
class AnimatorController;
class GameObject;
class Scene;
class World;
}  // namespace engine

namespace game {

class GirlAI;

// Puts the companion into the game's scenes: her template, her place beside the player
// and the find control's operation.
class CompanionSetup {
public:
    // The companion's animator controller: bools "RUN", "OPEN_DOOR" and "BIKE"; states
    // "Idle", "Run", "Open Door" (her way into a car, ending seated; its time passes 0.8
    // as she turns to sit), then the looping "Sit Car", and "Bike" (pillion); the IK pass on.
    static std::shared_ptr<const engine::AnimatorController> animatorController();
    // Builds the companion in `scene` at the origin facing +Z: the figure with its
    // capsule and body, her animator (no root motion: GirlAI moves her), GirlAI (moving
    // herself), CompanionSeat, GirlSitIK with her own seated targets under "SitTargets",
    // and GirlSitBikeIK.
    static engine::GameObject& build(engine::Scene& scene);
    // Call once at start-up, before the content registers its scenes: registers the
    // "Companion" template in place of the bare model and the run-report field
    // "companion" (see report).
    static void install(engine::World& world);
    // In a built scene holding "PlayerController" and a "Companion" with GirlAI: she
    // follows the player, and an object "FindGirl" carries the find operation for both.
    // Returns her GirlAI, or null (changing nothing) when either is missing.
    static GirlAI* addTo(engine::Scene& scene);
    // Her position, whether she follows, the vehicle holding her (null on foot) and her
    // boardings and releases so far (vehicle, level time); null without a companion.
    static nlohmann::json report(const engine::Scene& scene);
};

}  // namespace game
