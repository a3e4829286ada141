#include "app/DefaultScene.h"

#include "engine/core/Math.h"

void registerDefaultScene(engine::World& world) {
    world.registerScene(std::string(kDefaultSceneName), [](engine::Scene& scene) {
        engine::GameObject& ground = scene.createObject("Ground");
        ground.transform().setLocalScale({200, 1, 200});
        engine::GameObject& sun = scene.createObject("Sun");
        sun.transform().setRotation(engine::math::euler(50, -30, 0));
        engine::GameObject& camera = scene.createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.transform().setPosition({0, 3, -10});
    });
}
