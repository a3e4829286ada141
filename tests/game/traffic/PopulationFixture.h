#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/CreateAI.h"
#include "game/traffic/Node.h"
#include "tests/fixtures/GameWorld.h"

namespace testing_support {

// A flat ground 1200 m square with its top at y = 0, the population manager with the main
// camera at the origin looking along +Z (so way points at -Z are out of its view) and a
// spawner at (0, 0.5, 0) searching the way points' trigger layer.
struct PopulationWorld {
    GameWorld gw;
    engine::GameObject* eye = nullptr;
    game::AIContoller* manager = nullptr;
    game::CreateAI* spawner = nullptr;

    static constexpr float kNodeHeight = 0.5f;  // m, as the city lays its way points

    PopulationWorld() {
        content::ContentLayers::define();
        gw.scene().build([&] {
            engine::GameObject& ground = gw.create("Ground");
            ground.setLayer(content::ContentLayers::kGround);
            ground.transform().setPosition({0, -0.5f, 0});
            ground.addComponent<engine::BoxCollider>().setSize({1200, 1, 1200});
            eye = &gw.create("Main Camera");
            eye->setTag("MainCamera");
            eye->addComponent<engine::Camera>();
            manager = &gw.create("AIController").addComponent<game::AIContoller>();
            manager->playerCamera = eye->addComponent<game::PlayerCamera>();
            manager->vehicleCamera = eye->addComponent<game::VehicleCamera>();
            manager->vehicleCamera->setEnabled(false);
            engine::GameObject& s = gw.create("AISpawner");
            s.transform().setPosition({0, kNodeHeight, 0});
            spawner = &s.addComponent<game::CreateAI>();
            spawner->nodeMask = 1u << uint32_t(content::ContentLayers::kTrigger);
            spawner->createHumans = false;
        });
    }
    ~PopulationWorld() { game::AIContoller::manager = nullptr; }

    // A way point with its trigger sphere as the city lays them (or, untouchable, with
    // none, so that the spawner's search never finds it).
    game::Node& wayPoint(const engine::Vec3& at, const std::string& name = "1", bool trigger = true) {
        return gw.scene().build([&]() -> game::Node& {
            engine::GameObject& o = gw.create(name);
            o.setLayer(content::ContentLayers::kTrigger);
            o.transform().setPosition(at);
            if (trigger) {
                auto& sphere = o.addComponent<engine::SphereCollider>();
                sphere.setRadius(0.5f);
                sphere.setTrigger(true);
            }
            return o.addComponent<game::Node>();
        });
    }
    // A way point at `at` linked to way points 25 m before (+Z) and after (-Z) it that the
    // search does not find.
    game::Node& linkedWayPoint(const engine::Vec3& at, const std::string& mode = "OnWay") {
        return gw.scene().build([&]() -> game::Node& {
            game::Node& before = wayPoint(at + engine::Vec3(0, 0, 25), "0", false);
            game::Node& here = wayPoint(at, "1");
            game::Node& after = wayPoint(at - engine::Vec3(0, 0, 25), "2", false);
            here.previousNode = before.gameObject();
            here.nextNode = after.gameObject();
            before.nextNode = after.previousNode = here.gameObject();
            before.previousNode = after.gameObject();
            after.nextNode = before.gameObject();
            here.mode = before.mode = after.mode = mode;
            return here;
        });
    }
    // An obstacle collider with `tag`, 2 m across.
    engine::GameObject& tagged(const std::string& tag, const engine::Vec3& at) {
        engine::GameObject& o = gw.create(tag + "Obstacle");
        o.setTag(tag);
        o.transform().setPosition(at);
        o.addComponent<engine::BoxCollider>().setSize({2, 2, 2});
        return o;
    }
    // A template of the test's own, registered nowhere.
    static engine::TemplateRef templateOf(std::string name, std::function<void(engine::GameObject&)> fit) {
        return std::make_shared<const engine::Template>(name, [name, fit](engine::Scene& s) -> engine::GameObject& {
            engine::GameObject& o = s.createObject(name);
            fit(o);
            return o;
        });
    }
    // A walkable square of `size` m at `center`, its top at y = 0, and the mesh built.
    void navigationGround(const engine::Vec3& center, float size) {
        engine::GameObject& o = gw.create("Walkable");
        o.transform().setPosition(center + engine::Vec3(0, -0.1f, 0));
        o.addComponent<engine::NavMeshSource>().setBox(engine::Vec3(0), {size, 0.2f, size});
        gw.navigation().rebuild(gw.scene());
    }
};

}  // namespace testing_support
