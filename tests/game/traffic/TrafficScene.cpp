/*
 * Builds a small traffic world by hand for the driving tests. The constructor lays the street and
 * creates the manager, which the rest of the scene reaches through a static pointer. Lanes come
 * next as chains of linked way points, then junctions that fill in the loose ends of those chains,
 * and then cars that read their route from the links. Objects belong to the scene's world; the
 * lanes handed back hold bare pointers into it.
 */
#include "tests/game/traffic/TrafficScene.h"

#include <string>

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/traffic/AIContoller.h"
#include "engine/core/Layers.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/GizmoObject.h"
#include "game/traffic/JunctionClaim.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"
#include "game/vehicles/TrafficCarTemplates.h"

namespace traffic_test {

using engine::GameObject;
using engine::Vec3;
using content::ContentLayers;

TrafficScene::TrafficScene() {
    ContentLayers::define();
    GameObject& ground = gw_.create("Street");
    ground.setTag("street");
    ground.setLayer(ContentLayers::kGround);
    // The box is 1 m thick, so a centre at -0.5 puts its top at y = 0, the height cars and blocks
    // are placed from.
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<engine::BoxCollider>().setSize({2000, 1, 2000});
    gw_.scene().build([&] {
        GameObject& cameras = gw_.create("Main Camera");
        auto& manager = gw_.create("AIController").addComponent<game::AIContoller>();
        manager.playerCamera = cameras.addComponent<game::PlayerCamera>();
        manager.vehicleCamera = cameras.addComponent<game::VehicleCamera>();
    });
    // The manager takes its camera for the player at creation; the tests' player stands apart.
    player_ = &gw_.create("Player");
    player_->transform().setPosition(kFarAway);
    game::AIContoller::manager->player = player_->transform();
}

// The body runs before the member `gw_` is destroyed, so the static pointer is already null while
// the world's objects go away.
TrafficScene::~TrafficScene() { game::AIContoller::manager = nullptr; }

// `direction` may have any length but zero, since it is normalized. The lane spans (count - 1) *
// spacing: 6 points 20 m apart cover 100 m. `paths_` also numbers junction objects, so the two
// share one sequence.
TrafficScene::Lane TrafficScene::addLane(const Vec3& start, const Vec3& direction, int count, float spacing,
                                         float width, const char* mode) {
    Lane lane;
    gw_.scene().build([&] {
        lane.path = &gw_.create("Path-" + std::to_string(++paths_));
        const Vec3 along = glm::normalize(direction);
        for (int i = 0; i < count; ++i) {
            GameObject& w = gw_.create(std::to_string(i + 1), &lane.path->transform());
            w.transform().setPosition(start + along * (float(i) * spacing) + Vec3(0, 0.5f, 0));
            // Way points face against the traffic; `addCar` negates their forward axis to get the
            // driving direction.
            w.transform().setRotation(engine::math::lookRotation(-along));
            game::Node& n = w.addComponent<game::Node>();
            n.widthDistance = width;
            n.mode = mode;
            n.parentPath = lane.path->name();
            n.firistNode = i == 0;
            n.lastNode = i == count - 1;
            // Links run both ways. The first point's `previousNode` and the last one's `nextNode`
            // stay unset until `addJunction` fills them.
            if (i > 0) {
                n.previousNode = lane.nodes.back()->gameObject();
                lane.nodes.back()->nextNode = w;
            }
            lane.nodes.push_back(&n);
        }
    });
    return lane;
}

// Changes the lanes it is given: the end points now lead to and from the junction object. Each
// lane needs at least one way point, and `leaving` holds at most three lanes, one for each slot
// after way 1.
game::WaysControl& TrafficScene::addJunction(const Vec3& at, Lane& arriving, const std::vector<Lane*>& leaving) {
    return gw_.scene().build([&]() -> game::WaysControl& {
        GameObject& o = gw_.create("Way-" + std::to_string(++paths_));
        o.transform().setPosition(at + Vec3(0, 0.5f, 0));
        auto& j = o.addComponent<game::WaysControl>();
        engine::Ref<GameObject>* slots[] = {&j.way1, &j.way2, &j.way3, &j.way4};
        j.way1 = arriving.nodes.back()->gameObject();
        arriving.nodes.back()->nextNode = o;
        for (size_t k = 0; k < leaving.size(); ++k) {
            *slots[k + 1] = leaving[k]->nodes.front()->gameObject();
            leaving[k]->nodes.front()->previousNode = o;
        }
        // The arriving way counts too, so a single exit gives 2.
        j.ways = int(leaving.size()) + 1;
        j.way4Mode = 0;
        return j;
    });
}

game::AIVehicle& TrafficScene::addCar(const Lane& lane, int index, content::CarBody body) {
    game::Node& at = *lane.nodes[size_t(index)];
    const Vec3 p = at.transform().position();
    // On a lane's last way point with no junction joined there is no next point to face, so the
    // point's reversed forward axis serves.
    Vec3 ahead = at.nextNode ? at.nextNode->transform().position() - p : -at.transform().forward();
    ahead.y = 0;
    game::AIVehicle& ai = game::TrafficCarTemplates::create(gw_.scene(), {p.x, 0, p.z}, engine::math::lookRotation(ahead), body);
    ai.currentNode = at.gameObject();
    ai.wayMove = game::WayMove::Right;
    ai.myStatue = "PreviousPoint";
    // Read once, at placing: join the junction before putting a car on the lane's last way point.
    ai.nextNode = at.nextNode;
    return ai;
}

game::AIVehicle& TrafficScene::addDriver(const Vec3& position, const engine::Quat& rotation) {
    return gw_.scene().build([&]() -> game::AIVehicle& {
        GameObject& o = gw_.create("Driver");
        o.transform().setPositionAndRotation(position, rotation);
        GameObject& origin = gw_.create("RaycastPoint", &o.transform());
        origin.addComponent<game::GizmoObject>();
        GameObject& far = gw_.create("Far");
        // Needs the driver's pose set above. "Far" is not its child, so it stays put when the
        // driver moves or turns.
        far.transform().setPosition(o.transform().transformPoint({0, 0, 1000}));
        far.addComponent<game::Node>();
        auto& ai = o.addComponent<game::AIVehicle>();
        ai.vehicleStatus = game::VehicleStatus::AI;
        ai.forwardSpeed = 20;
        ai.raycastPoint = origin.transform();
        ai.layerMask = engine::Layers::kAll & ~(1u << ContentLayers::kTrigger);
        ai.nextNode = far;
        return ai;
    });
}

GameObject& TrafficScene::group(const std::vector<game::WaysControl*>& junctionObjects) {
    GameObject& group = gw_.create("Junction");
    for (game::WaysControl* j : junctionObjects) j->transform().setParent(&group.transform());
    return group;
}

GameObject& TrafficScene::groupWithClaim(const std::vector<game::WaysControl*>& junctionObjects) {
    GameObject& junction = group(junctionObjects);
    junction.addComponent<game::JunctionClaim>();
    return junction;
}

// `at` is the foot of the box: a 4 m post gets its centre at 2 m. Any negative `layer` picks the
// buildings layer.
GameObject& TrafficScene::addBlock(const Vec3& at, const Vec3& size, int layer) {
    GameObject& o = gw_.create("Block");
    o.setLayer(layer >= 0 ? layer : ContentLayers::kBuildings);
    o.transform().setPosition(at + Vec3(0, size.y * 0.5f, 0));
    o.addComponent<engine::BoxCollider>().setSize(size);
    return o;
}

GameObject& TrafficScene::addPavement(float minX, float maxX, float minZ, float maxZ) {
    // Turns bounds into centre and size: x from -120 to -3.5 gives centre -61.75 and width 116.5.
    GameObject& o = addBlock({(minX + maxX) * 0.5f, 0, (minZ + maxZ) * 0.5f}, {maxX - minX, kKerb, maxZ - minZ},
                             ContentLayers::kGround);
    o.setName("Pavement");
    // Pavement shares the street's layer, so the tag alone lets `onStreet` tell them apart.
    o.setTag("pavement");
    return o;
}

game::AIVehicle& TrafficScene::addParkedCar(const Vec3& position, const Vec3& heading, content::CarBody body) {
    game::AIVehicle& ai = game::TrafficCarTemplates::create(gw_.scene(), position, engine::math::lookRotation(heading), body);
    ai.vehicleStatus = game::VehicleStatus::EmptyOff;
    return ai;
}

bool TrafficScene::onStreet(const Vec3& position) {
    // The ray starts 1 m up and runs 3 m, reaching 2 m below `position`. Over a pavement it meets
    // the 0.12 m top before the street, giving false; hitting nothing also gives false.
    const auto ground = engine::Physics::raycast(*game::AIContoller::manager, position + Vec3(0, 1, 0), -engine::math::kUp, 3,
                                                 ContentLayers::groundMask(), engine::QueryTriggers::Ignore);
    return ground && ground->gameObject->tag() == "street";
}

}  // namespace traffic_test
