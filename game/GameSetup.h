#pragma once

#include <functional>
#include <string>

#include "game/player/ControlMode.h"

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace game {

// The game's choices from the command line.
struct GameSettings {
    ControlMode controlMode = ControlMode::simple;
    // Base address of the house-ad server; empty: the house ad asks no server.
    std::string houseAdServer;
};

// Everything the game brings to a world: its templates (the drivable cars and motorbike,
// the playable figure), the scripted test drive on the track, its run-report fields
// ("safetyNet": the rescues and removals of the scene's SafetyNet so far, the world's
// floor, the lowest dynamic body and the count of bodies at non-finite positions;
// "houseAd": what came of the house ad), and the step that puts the safety net, the skid
// marks, the input hub, the cameras, the scene manager, the rewarded ads and the house-ad
// panel into each built scene.
class GameSetup {
public:
    // Call once at start-up, after the engine's systems are added and before the content
    // registers its scenes; pass the returned step to them as their after-build step. Each
    // scene with a player also gets the on-screen controls in the touch control mode, and
    // the get-in hint in the keyboard mode.
    static std::function<void(engine::Scene&)> install(engine::World& world, GameSettings settings = {});
};

}  // namespace game
