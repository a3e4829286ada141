#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/AiSpawner.h"
#include "game/traffic/CountedMark.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/SpawnedCarTemplates.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "tests/fixtures/Expect.h"
#include "tests/game/traffic/PopulationFixture.h"

using namespace engine;
using game::AIVehicle;
using game::CountedMark;
using game::CreateAI;
using game::DestroyGameObject;
using game::Node;
using testing_support::PopulationWorld;

namespace {

// A stand-in traffic car: a 2 m box tagged "Vehicle" with a driver record.
TemplateRef standInCar(bool tagged = true, bool driver = true) {
    return PopulationWorld::templateOf("StandIn", [tagged, driver](GameObject& o) {
        if (tagged) o.setTag("Vehicle");
        o.setLayer(content::ContentLayers::kVehicle);
        o.addComponent<BoxCollider>().setSize({2, 1.5f, 4});
        if (driver) o.addComponent<AIVehicle>().vehicleStatus = game::VehicleStatus::AI;
    });
}

std::vector<GameObject*> spawnedCars(Scene& scene) {
    std::vector<GameObject*> out;
    for (GameObject* o : scene.rootObjects())
        if (o->name() == CreateAI::kVehicleName) out.push_back(o);
    return out;
}

// Way points at these distances behind the camera: only those strictly inside the ring
// (200, 250) are used.
TEST(Spawner, UsesWayPointsStrictlyInsideTheRing) {
    struct Case {
        float distance;
        bool used;
    };
    for (const Case c : {Case{150, false}, Case{200, false}, Case{200.5f, true}, Case{249.5f, true},
                         Case{250, false}, Case{280, false}}) {
        SCOPED_TRACE(c.distance);
        PopulationWorld w;
        w.manager->vehiclesPrefabs = {standInCar()};
        w.linkedWayPoint({0, PopulationWorld::kNodeHeight, -c.distance});
        w.gw.step();
        EXPECT_EQ(w.manager->currentVehicles, c.used ? 1 : 0);
        EXPECT_EQ(spawnedCars(w.gw.scene()).size(), c.used ? 1u : 0u);
        // The timer is set only by an attempt.
        EXPECT_EQ(w.spawner->vehicleTimer(), c.used ? w.spawner->InstantiateTime : 0.0f);
    }
}

// A way point whose trigger box only grazes the edge of the main camera's view is
// skipped; once the camera turns away the same way point is used.
TEST(Spawner, SkipsWayPointsEvenPartlyInTheViewUntilTheyLeaveIt) {
    PopulationWorld w;
    w.manager->vehiclesPrefabs = {standInCar()};
    const Frustum view = Camera::main(w.gw.scene())->frustum();
    // Walk round from straight ahead until the way point's centre leaves the view: its
    // 1 m box still reaches in.
    Vec3 at;
    for (float deg = 0; deg < 90; deg += 0.01f) {
        at = Vec3(225 * std::sin(deg * math::kDeg2Rad), PopulationWorld::kNodeHeight, 225 * std::cos(deg * math::kDeg2Rad));
        if (!view.contains(at)) break;
    }
    ASSERT_FALSE(view.contains(at));
    w.linkedWayPoint(at);
    w.gw.step(3);
    EXPECT_EQ(w.manager->currentVehicles, 0);
    EXPECT_EQ(w.spawner->vehicleTimer(), 0.0f);  // nothing qualified: the search runs every frame

    w.eye->transform().setRotation(math::euler(0, 180, 0));
    w.gw.step();
    EXPECT_EQ(w.manager->currentVehicles, 1);
}

// Three way points in one pass with room for two more cars: two are made, the third
// attempt stops at the cap; at the cap a qualifying way point still resets the timer.
TEST(Spawner, EveryQualifyingWayPointOfAPassTriesAndTheCapLimits) {
    PopulationWorld w;
    w.manager->vehiclesPrefabs = {standInCar()};
    w.manager->maxVehicles = 2;
    for (float x : {-60.0f, 0.0f, 60.0f}) w.linkedWayPoint({x, PopulationWorld::kNodeHeight, -225});
    w.gw.step();
    EXPECT_EQ(w.manager->currentVehicles, 2);
    EXPECT_EQ(spawnedCars(w.gw.scene()).size(), 2u);

    // The cars stand on their way points, so move them off to a far corner first.
    for (GameObject* car : spawnedCars(w.gw.scene())) w.gw.scene().destroy(*car);
    w.gw.step();
    EXPECT_EQ(w.manager->currentVehicles, 0);
    w.manager->currentVehicles = w.manager->maxVehicles;
    w.gw.run(w.spawner->InstantiateTime + 0.1);
    EXPECT_EQ(w.manager->currentVehicles, w.manager->maxVehicles);
    EXPECT_TRUE(spawnedCars(w.gw.scene()).empty());
    EXPECT_GT(w.spawner->vehicleTimer(), 0.0f);
}

TEST(Spawner, AVehicleWithinTheClearanceBlocksTheWayPoint) {
    struct Case {
        const char* tag;
        float distance;
        bool made;
    };
    for (const Case c : {Case{"Vehicle", 14, false}, Case{"Vehicle", 18, true}, Case{"Untagged", 5, true},
                         Case{"Human", 5, true}}) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.distance));
        PopulationWorld w;
        w.manager->vehiclesPrefabs = {standInCar()};
        Node& node = w.linkedWayPoint({0, PopulationWorld::kNodeHeight, -225});
        w.tagged(c.tag, node.transform().position() + Vec3(c.distance, 0, 0));
        w.gw.step();
        w.spawner->InstantiateVehicle(node);
        EXPECT_EQ(w.manager->currentVehicles, c.made ? 1 : 0);
    }
}

// The way point's links are checked before anything is counted or made; a way point
// with no ground below it makes nothing either.
TEST(Spawner, NothingIsCountedWithoutTheLinksOrTheGround) {
    Log::resetOnce();
    LogCapture log;
    PopulationWorld w;
    w.manager->vehiclesPrefabs = {standInCar()};
    Node& lonely = w.gw.scene().build([&]() -> Node& { return w.wayPoint({0, PopulationWorld::kNodeHeight, -225}); });
    w.spawner->InstantiateVehicle(lonely);
    EXPECT_EQ(w.manager->currentVehicles, 0);
    EXPECT_TRUE(log.contains("lacks a link"));

    Node& overTheEdge = w.linkedWayPoint({0, PopulationWorld::kNodeHeight, -700});
    w.spawner->InstantiateVehicle(overTheEdge);
    EXPECT_EQ(w.manager->currentVehicles, 0);
    EXPECT_TRUE(spawnedCars(w.gw.scene()).empty());
}

// A new car stands 0.5 above the ground hit below its way point, faces its way and sits
// beside the way point to its own right by the lane offset.
TEST(Spawner, PlacesCarsAboveTheGroundFacingTheirWayWithTheLaneOffset) {
    PopulationWorld w;
    w.manager->vehiclesPrefabs = {standInCar(false)};
    w.manager->maxVehicles = 1000;
    Node& oneWay = w.linkedWayPoint({0, 3, -225});
    oneWay.widthDistance = 2;
    Node& twoWay = w.linkedWayPoint({100, 3, -225}, "TwoWay");
    twoWay.widthDistance = 4;

    int backward = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        Node& node = i % 2 == 0 ? oneWay : twoWay;
        w.spawner->InstantiateVehicle(node);
        GameObject* car = spawnedCars(w.gw.scene()).back();
        Transform& t = car->transform();
        const Vec3 way = node.transform().position();
        EXPECT_FLOAT_EQ(t.position().y, CreateAI::kDropHeight);
        const Vec3 towardPrevious = glm::normalize(node.previousNode->transform().position() - way);
        const bool facesPrevious = glm::dot(t.forward(), towardPrevious) > 0.99f;
        const Vec3 offset = t.position() - Vec3(way.x, CreateAI::kDropHeight, way.z);
        EXPECT_NEAR(glm::dot(offset, t.forward()), 0, 1e-3f);
        // The driver takes over from the way point it stands on.
        const AIVehicle& driver = *car->getComponent<AIVehicle>();
        EXPECT_EQ(driver.currentNode.get(), &node.gameObject());
        EXPECT_EQ(driver.wayMove, facesPrevious ? game::WayMove::Left : game::WayMove::Right);
        EXPECT_EQ(driver.myStatue, facesPrevious ? "NextPoint" : "PreviousPoint");
        EXPECT_EQ(driver.nextNode.get(), facesPrevious || &node == &oneWay ? node.nextNode.get() : node.previousNode.get());
        if (&node == &oneWay) {
            EXPECT_FALSE(facesPrevious);
            EXPECT_LE(std::abs(glm::dot(offset, t.right())), oneWay.widthDistance / 2 + 1e-4f);
        } else {
            backward += facesPrevious;
            EXPECT_NEAR(glm::dot(offset, t.right()), twoWay.widthDistance, 1e-3f);
        }
        // Gone at once, so that the next car's ground is the ground again.
        w.gw.scene().destroyImmediate(*car);
    }
    // Half of the two-way cars go back along the path, within a generous margin.
    EXPECT_NEAR(backward, draws / 4, draws / 4 * 0.3);
    EXPECT_EQ(w.manager->currentVehicles, 0);
}

// A way point to face straight above the car (or on the spot) gives no heading: the car
// keeps the level identity rotation.
TEST(Spawner, ADegenerateHeadingKeepsTheIdentityRotation) {
    for (const Vec3 target : {Vec3(0, 40, -225), Vec3(0, CreateAI::kDropHeight, -225)}) {
        SCOPED_TRACE(target.y);
        PopulationWorld w;
        w.manager->vehiclesPrefabs = {standInCar()};
        Node& node = w.linkedWayPoint({0, 3, -225});
        node.nextNode->transform().setPosition(target);
        node.widthDistance = 0;
        w.spawner->InstantiateVehicle(node);
        ASSERT_EQ(spawnedCars(w.gw.scene()).size(), 1u);
        EXPECT_LT(math::angle(spawnedCars(w.gw.scene())[0]->transform().rotation(), math::identity()), 1e-3f);
    }
}

// A template without a driver still gives a counted, named, unconfigured car; an empty
// template entry wastes the attempt.
TEST(Spawner, TemplatesWithoutADriverOrEmptyEntries) {
    PopulationWorld w;
    w.manager->vehiclesPrefabs = {standInCar(true, false)};
    Node& node = w.linkedWayPoint({0, 3, -225});
    w.spawner->InstantiateVehicle(node);
    ASSERT_EQ(spawnedCars(w.gw.scene()).size(), 1u);
    EXPECT_EQ(w.manager->currentVehicles, 1);
    EXPECT_LT(math::angle(spawnedCars(w.gw.scene())[0]->transform().rotation(), math::identity()), 1e-3f);

    w.manager->vehiclesPrefabs = {nullptr};
    w.spawner->InstantiateVehicle(w.linkedWayPoint({100, 3, -225}));
    EXPECT_EQ(w.manager->currentVehicles, 1);
}

// Culling at its default 150 removes a car the spawner has just put 200 to 250 away, in
// the next frame; the game's cars keep theirs beyond the ring.
TEST(Spawner, TheDefaultClearDistanceCullsNewCarsAtOnce) {
    for (const float clear : {DestroyGameObject().clearDistance, game::SpawnedCarTemplates::kClearDistance}) {
        SCOPED_TRACE(clear);
        PopulationWorld w;
        w.manager->vehiclesPrefabs = {PopulationWorld::templateOf("Culled", [clear](GameObject& o) {
            o.setTag("Vehicle");
            auto& body = o.addComponent<MeshRenderer>();
            body.setMesh(Mesh::box(Vec3(2, 1.5f, 4)));
            body.setSharedMaterial(Material::create("CarBody"));
            auto& culling = o.addComponent<DestroyGameObject>();
            culling.clearDistance = clear;
            culling.myRoot = o;
            culling.myBody = body;
            culling.vehicle = true;
            o.addComponent<AIVehicle>();
        })};
        w.linkedWayPoint({0, PopulationWorld::kNodeHeight, -225});
        w.gw.step();
        ASSERT_EQ(w.manager->currentVehicles, 1);
        w.gw.step();
        EXPECT_EQ(w.manager->currentVehicles, clear < CreateAI::kRingInner ? 0 : 1);
        EXPECT_EQ(spawnedCars(w.gw.scene()).size(), clear < CreateAI::kRingInner ? 0u : 1u);
    }
}

// The follower keeps the spawner at the player's position and leaves its rotation alone.
TEST(Spawner, FollowerKeepsItsObjectAtThePlayer) {
    PopulationWorld w;
    GameObject& player = w.gw.create("PlayerController");
    player.transform().setPositionAndRotation({30, 1, -40}, math::euler(0, 90, 0));
    auto& follower = w.spawner->gameObject().addComponent<game::AiSpawner>();
    follower.Player = player.transform();
    w.gw.step();
    testing_support::expectNear(w.spawner->transform().position(), Vec3(30, 1, -40), 1e-5f);
    EXPECT_LT(math::angle(w.spawner->transform().rotation(), math::identity()), 1e-3f);
}

}  // namespace
