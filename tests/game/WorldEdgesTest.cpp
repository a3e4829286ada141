#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/city/CityScenes.h"
#include "content/city/TrackBuilder.h"
#include "content/models/ContentLayers.h"
#include "content/models/HumanModel.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/InputScript.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/GameSetup.h"
#include "game/SafetyNet.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/fixtures/GameWorld.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// A scene as the game sets it up, with its safety net; by default the track, with the test
// drive's car at its corner.
struct GameScene {
    testing_support::GameWorld gw;
    game::SafetyNet* net = nullptr;

    explicit GameScene(const char* sceneName = content::kTrackSceneName) {
        engine::World& world = gw.world();
        content::CityScenesOptions options;
        options.afterBuild = game::GameSetup::install(world);
        std::string error;
        EXPECT_TRUE(content::registerScenes(world, options, error)) << error;
        EXPECT_TRUE(world.loadScene(sceneName));
        gw.step(1);
        net = gw.scene().findObjectOfType<game::SafetyNet>();
    }
    GameObject& car() { return gw.scene().findObjectOfType<game::VehicleControl>()->gameObject(); }
    GameObject& instantiate(const char* name, const Vec3& at) {
        return gw.scene().instantiate(*gw.world().templates().find(name), at, engine::math::identity());
    }
};

const float kEdge = content::TrackBuilder::kSize * 0.5f;  // m from the centre to the barrier's outer face

// Every kind of thing that falls out of the world, each launched or dropped off it: the
// player, the companion and a car come back on the road once, upright and at rest; a loose
// body and a thrown driver are removed, whole.
TEST(SafetyNet, WhatFallsOutOfTheWorldIsPutBackOnTheRoadOrRemoved) {
    struct Case {
        const char* what;
        std::function<GameObject&(GameScene&)> drop;  // returns the object that falls
        bool keep;
    };
    const Case cases[] = {
        {"a car launched off the world",
         [](GameScene& t) -> GameObject& {
             GameObject& car = t.car();
             car.transform().setPositionAndRotation({kEdge + 320, 3, 40}, engine::math::euler(0, 90, 0));
             car.getComponent<engine::RigidBody>()->setVelocity({40, 8, 0});
             return car;
         },
         true},
        {"the player dropped below the world",
         [](GameScene& t) -> GameObject& { return t.instantiate(content::ModelTemplates::kPlayer, {20, -30, -10}); },
         true},
        {"the companion walking off the world",
         [](GameScene& t) -> GameObject& {
             GameObject& c = t.instantiate(content::ModelTemplates::kCompanion, {-kEdge - 310, 1, 0});
             c.getComponent<engine::RigidBody>()->setVelocity({-3, 0, 0});
             return c;
         },
         true},
        {"a loose body dropped off the world",
         [](GameScene& t) -> GameObject& {
             GameObject& box = t.gw.create("Crate");
             box.transform().setPosition({0, 2, -kEdge - 350});
             box.addComponent<engine::BoxCollider>().setSize(Vec3(1));
             box.addComponent<engine::RigidBody>();
             return box;
         },
         false},
        {"a thrown driver falling off the world",
         [](GameScene& t) -> GameObject& {
             content::HumanDesign d;
             d.walker = false;
             GameObject& driver = content::HumanModel::build(t.gw.scene(), "ThrownDriver", d);
             driver.transform().setPosition({kEdge + 400, 1, kEdge + 400});
             for (engine::RigidBody* b : driver.getComponentsInChildren<engine::RigidBody>()) b->setKinematic(false);
             for (engine::Collider* c : driver.getComponentsInChildren<engine::Collider>(true)) c->setEnabled(true);
             return driver;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameScene t;
        ASSERT_NE(t.net, nullptr);
        ASSERT_TRUE(t.net->hasWorld());
        engine::LogCapture log;
        GameObject* fallen = &c.drop(t);
        const engine::HandleId id = fallen->id();
        const std::string name = fallen->name();
        // Long enough to fall out, be caught and settle; it must not be caught twice.
        t.gw.run(12);
        EXPECT_EQ(log.count("safety net: " + name + " fell out of the world"), 1);
        EXPECT_EQ(log.count("safety net:"), 1) << testing::PrintToString(log.lines());
        fallen = t.gw.scene().resolve(id);
        if (!c.keep) {
            EXPECT_EQ(fallen, nullptr);
            EXPECT_EQ(t.net->removals(), 1);
            EXPECT_EQ(t.gw.scene().find(name), nullptr);
            continue;
        }
        ASSERT_NE(fallen, nullptr);
        EXPECT_EQ(t.net->rescues(), 1);
        const Vec3 p = fallen->transform().position();
        EXPECT_LT(std::abs(p.x), kEdge) << p.x;
        EXPECT_LT(std::abs(p.z), kEdge) << p.z;
        EXPECT_GT(fallen->transform().up().y, 0.95f);
        auto* body = fallen->getComponent<engine::RigidBody>();
        EXPECT_LT(glm::length(body->velocity()), 0.5f);
        auto ground = t.gw.physics().raycast(p + Vec3(0, 1, 0), Vec3(0, -1, 0), 3, content::ContentLayers::groundMask(),
                                             engine::QueryTriggers::Ignore);
        ASSERT_TRUE(ground);
        EXPECT_TRUE(ground->gameObject->compareTag("street")) << ground->gameObject->name();
    }
}

// With no level ground anywhere (the world is one block tilted on its edge), a keeper that
// falls is held where it is, with one line, rather than searched for every frame or left
// to fall.
TEST(SafetyNet, AKeeperWithNoGroundIsHeldWhereItFell) {
    testing_support::GameWorld gw;
    gw.scene().build([&] {
        GameObject& block = gw.create("Block");
        block.transform().setRotation(engine::math::euler(45, 0, 0));
        block.addComponent<engine::BoxCollider>().setSize({2, 2, 2});
        game::SafetyNet::addTo(gw.scene());
    });
    engine::LogCapture log;
    GameObject& companion = content::ModelTemplates::buildBare(gw.scene(), content::ModelTemplates::kCompanion);
    companion.transform().setPosition({5, 0, 0});
    gw.run(6);
    EXPECT_EQ(log.count("safety net: Companion fell out of the world"), 1) << testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("no free ground"), 1);
    EXPECT_TRUE(companion.getComponent<engine::RigidBody>()->isKinematic());
    const float heldAt = companion.transform().position().y;
    EXPECT_LT(heldAt, -20);
    gw.run(2);
    EXPECT_FLOAT_EQ(companion.transform().position().y, heldAt);
}

// Full throttle at top speed into the track's barrier, head-on and at an angle: the car
// stays inside, on its wheels or its side but never over the barrier, and nothing falls.
TEST(WorldEdges, ACarAtTopSpeedDoesNotPassTheTrackBarrier) {
    for (float angle : {0.0f, 30.0f, 60.0f, 80.0f}) {
        SCOPED_TRACE(angle);
        GameScene t;
        std::string error;
        auto script = engine::InputScript::parse("0 axis Vertical 1\n", error);
        ASSERT_TRUE(script) << error;
        t.gw.world().setInputScript(std::move(*script));
        GameObject& car = t.car();
        const engine::Quat heading = engine::math::euler(0, angle, 0);
        car.transform().setPositionAndRotation({0, 0.6f, kEdge - 30}, heading);
        car.getComponent<engine::RigidBody>()->setVelocity(heading * Vec3(0, 0, 75));  // about speed 200
        float highest = 0;
        for (int i = 0; i < 60 * 5; ++i) {
            t.gw.step(1);
            const Vec3 p = car.transform().position();
            ASSERT_LT(p.z, kEdge) << "through the barrier";
            highest = std::max(highest, p.y);
        }
        EXPECT_LT(highest, content::TrackBuilder::kBarrierHeight + 1.5f);
        EXPECT_EQ(t.net->rescues(), 0);
    }
}

// The player runs at the city's west wall and jumps from every distance of run-up: the
// wall is higher than any jump, so the player stays in the city.
TEST(WorldEdges, ThePlayerCannotJumpOverTheCityWall) {
    GameScene city(content::kCitySceneName);
    testing_support::GameWorld& gw = city.gw;
    ASSERT_NE(city.net, nullptr);
    const GameObject* wall = gw.scene().find("CityWallWest");
    ASSERT_NE(wall, nullptr);
    const float wallFace = wall->getComponent<engine::Collider>()->bounds().max.x;
    GameObject* player = gw.scene().find(content::ModelTemplates::kPlayer);
    ASSERT_NE(player, nullptr);
    auto* body = player->getComponent<engine::RigidBody>();
    float highest = 0;
    for (float runUp : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 7.0f}) {
        SCOPED_TRACE(runUp);
        player->transform().setPosition({wallFace + 12, 0.2f, -62});
        body->setVelocity(Vec3(0));
        gw.step(30);
        // West, with the camera behind the player facing north.
        gw.input().postKey(engine::Key::A, true);
        bool jumped = false;
        for (int i = 0; i < 60 * 5; ++i) {
            gw.step(1);
            const Vec3 p = player->transform().position();
            ASSERT_GT(p.x, wallFace - 0.3f) << "over the wall";
            highest = std::max(highest, p.y);
            if (!jumped && p.x - wallFace < runUp) {
                gw.input().postKey(engine::Key::Space, true);
                gw.step(1);
                gw.input().postKey(engine::Key::Space, false);
                jumped = true;
            }
        }
        gw.input().postKey(engine::Key::A, false);
        EXPECT_TRUE(jumped);
    }
    EXPECT_GT(highest, 3.0f) << "the player jumped";
    EXPECT_EQ(city.net->rescues(), 0);
}

}  // namespace
