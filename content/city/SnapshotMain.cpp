// city_snapshot OVERVIEW.png STREET.png: draws the city scene offscreen from its overview
// camera and from its street camera beside the player, and writes both pictures.
#include <cstdio>
#include <string>

#include "content/city/CityScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

// Exit code 2 means wrong arguments or a city that could not be registered, 1 a missing camera or
// a picture not written, 0 both pictures written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: city_snapshot OVERVIEW.png STREET.png\n");
        return 2;
    }
    engine::World world;
    world.addSystem<engine::PhysicsSystem>();
    engine::RenderSettings settings;
    settings.mode = engine::RenderMode::Offscreen;
    auto& render = world.addSystem<engine::RenderSystem>(world, settings);
    std::string error;
    if (!content::registerScenes(world, {}, error)) {
        std::fprintf(stderr, "city_snapshot: %s\n", error.c_str());
        return 2;
    }
    world.loadScene(content::kCitySceneName);
    // The first tick lets scene or camera changes made since the last shot take effect, the second
    // draws the frame that was asked for; `writeCapture` has to come after it.
    auto shoot = [&](const char* path) {
        world.tick(1.0f / 60.0f);
        render.requestCapture();
        world.tick(1.0f / 60.0f);
        return render.writeCapture(path);
    };
    if (!shoot(argv[1])) return 1;
    engine::GameObject* overview = world.scene().find("Main Camera");
    engine::GameObject* street = world.scene().find("Street Camera");
    if (!overview || !street) return 1;
    // Tag and enabled state move together, so that for the second shot the street camera is the
    // one of the two that is on and tagged.
    overview->setTag("Untagged");
    overview->getComponent<engine::Camera>()->setEnabled(false);
    street->setTag("MainCamera");
    street->getComponent<engine::Camera>()->setEnabled(true);
    return shoot(argv[2]) ? 0 : 1;
}
