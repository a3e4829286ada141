#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {
class World;
class Scene;
}

namespace content {

struct CityScenesOptions {
    // The city file to build the "city" scene from; empty: the demo city built into the
    // program (content/city/demo_city.txt).
    std::filesystem::path cityFile;
    // The city by night: a faint moon instead of the sun and a dark sky, so that the
    // vehicles' lamps show.
    bool night = false;
    // Called after a scene's own objects are built, inside the same build (so creation
    // steps still wait for the whole scene): the game adds its managers and cameras here.
    std::function<void(engine::Scene&)> afterBuild;
};

// Registers the scenes "city" (the default), "track", "bike" and "showroom" (BikeScenes), and the model templates when
// the world has none of those names yet. The city file is read and laid out here, once:
// a missing or faulty file gives false and `error` names the file, the line and the fault
// (the scenes are then not registered). Loading the scene later builds its objects.
//
// Call once at start-up, after the game has registered its own templates (so the scenes
// use them) and before loading a scene.
bool registerScenes(engine::World& world, const CityScenesOptions& options, std::string& error);

inline constexpr const char* kCitySceneName = "city";
inline constexpr const char* kTrackSceneName = "track";

}  // namespace content
