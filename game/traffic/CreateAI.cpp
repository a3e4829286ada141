/*
 * Counts down a pedestrian and a vehicle timer and makes an attempt once one stands at zero.
 * Pedestrians go to a random point snapped to the navigation mesh; cars go to way points found by
 * an overlap query, filtered by ring and camera view, then checked for room, cap, links and
 * ground. Counts and caps live in the shared AIContoller, which must exist before the first
 * update. An object that is made raises its count and gets a CountedMark in the same call, so that
 * the count can fall again.
 */
#include "game/traffic/CreateAI.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/CountedMark.h"
#include "game/traffic/Node.h"
#include "game/traffic/PopulationRecord.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {

bool anyTagged(const std::vector<engine::Collider*>& colliders, std::initializer_list<const char*> tags) {
    for (const engine::Collider* c : colliders)
        for (const char* tag : tags)
            if (c->gameObject().compareTag(tag)) return true;
    return false;
}

// Needs a non-empty list, since the result refers to an element of it; update and searchWayPoints
// check that before a draw. The reference may still hold no template, which the spawning methods
// test themselves.
const engine::TemplateRef& draw(engine::Random& random, const std::vector<engine::TemplateRef>& prefabs) {
    return prefabs[size_t(random.range(0, int(prefabs.size())))];
}

// How a new car sets off from its way point: the way point it faces, where its driver
// heads and which way along the path it goes.
struct Departure {
    engine::GameObject* faces = nullptr;
    engine::GameObject* next = nullptr;
    bool backward = false;  // along previousNode links
    float sideways = 0;     // m to the car's right once it faces its way
};

// A way point that lacks a link the car needs gives nothing.
std::optional<Departure> departureFrom(const Node& node, engine::Random& random) {
    Departure d;
    // On a two-way path both links are needed, because one is faced and the other becomes the next
    // node; elsewhere nextNode serves as both. With a widthDistance of 4, a two-way car stands 4 m
    // to its right, any other between 2 m left and 2 m right.
    if (node.mode == "TwoWay") {
        d.backward = random.range(1, 3) == 1;
        d.faces = (d.backward ? node.previousNode : node.nextNode).get();
        d.next = (d.backward ? node.nextNode : node.previousNode).get();
        d.sideways = node.widthDistance;
    } else {
        d.faces = d.next = node.nextNode.get();
        d.sideways = random.range(-node.widthDistance / 2, node.widthDistance / 2);
    }
    if (d.faces == nullptr || d.next == nullptr) return std::nullopt;
    return d;
}

}  // namespace

void CreateAI::update() {
    AIContoller& manager = *AIContoller::manager;
    const float dt = time().deltaTime();
    if (createHumans && !manager.humansPrefabs.empty()) {
        // moveTowards stops exactly at its target, so comparing with 0 is reliable. The frame that
        // reaches 0 only ends the pause; the attempt comes on the next update.
        if (humanTimer_ != 0) {
            humanTimer_ = math::moveTowards(humanTimer_, 0, dt);
        } else {
            SpawnHuman(draw(random(), manager.humansPrefabs));
            // The pause restarts even when SpawnHuman placed nobody.
            humanTimer_ = InstantiateTime;
        }
    }
    if (!createVehicles) return;
    if (vehicleTimer_ != 0) {
        vehicleTimer_ = math::moveTowards(vehicleTimer_, 0, dt);
        return;
    }
    searchWayPoints();
}

// One search may place several cars, as the loop goes on after a success. The timer restarts only
// if some way point passed the filters; otherwise the search runs again on the next update.
void CreateAI::searchWayPoints() {
    const AIContoller& manager = *AIContoller::manager;
    const Vec3 at = transform().position();
    const std::vector<engine::Collider*> found =
        engine::Physics::overlapSphere(*this, at, kNodeSearchRadius, nodeMask, engine::QueryTriggers::Collide);
    const engine::Camera* eye = nullptr;
    engine::Frustum view;
    for (engine::Collider* c : found) {
        const float d = glm::distance(at, c->transform().position());
        // Measured to the object's position, not to the edge of its collider: 225 m passes, while
        // 200 and 250 themselves do not. A NaN distance fails too.
        if (!(d > kRingInner && d < kRingOuter)) continue;
        Node* node = c->gameObject().getComponent<Node>();
        if (node == nullptr || manager.vehiclesPrefabs.empty()) continue;
        // The camera is required only once a way point in the ring turns up, and its frustum then
        // serves the rest of the search.
        if (eye == nullptr) {
            eye = &engine::Required<engine::Camera>(engine::Camera::main(scene())).require();
            view = eye->frustum();
        }
        const engine::Bounds b = c->bounds();
        if (view.intersects(engine::Aabb{b.min, b.max})) continue;
        InstantiateVehicle(*node);
        vehicleTimer_ = InstantiateTime;
    }
}

// Callers must make sure that vehiclesPrefabs is not empty, because a template is drawn before the
// other checks.
void CreateAI::InstantiateVehicle(Node& node) {
    AIContoller& manager = *AIContoller::manager;
    const Vec3 at = node.transform().position();
    const bool blocked = anyTagged(engine::Physics::overlapSphere(*this, at, spawnClearance_), {"Vehicle"});
    const engine::TemplateRef& prefab = draw(random(), manager.vehiclesPrefabs);
    if (blocked || !prefab) return;
    if (manager.currentVehicles >= manager.maxVehicles) return;
    // The links are checked before anything is counted or made.
    const std::optional<Departure> departure = departureFrom(node, random());
    if (!departure) {
        engine::Log::once("CreateAI:links:" + std::to_string(node.id().asInteger()),
                          "CreateAI: way point " + node.gameObject().name() + " of " + node.parentPath +
                              " lacks a link; no vehicle there");
        return;
    }
    // Starts at the way point and goes down, so the way point must lie above its ground.
    const std::optional<engine::RaycastHit> ground = engine::Physics::raycast(*this, at, -math::kUp);
    if (!ground) return;

    ++manager.currentVehicles;
    engine::GameObject& car = scene().instantiate(*prefab, ground->point + Vec3(0, kDropHeight, 0), math::identity());
    // The mark must accompany the increment above, or the count would stay raised after the car is
    // gone.
    car.addComponent<CountedMark>().vehicle = true;
    if (PopulationRecord* record = PopulationRecord::current.get()) record->spawned(true);
    car.setName(kVehicleName);
    // A car without a driver stays where it was dropped, counted and unrotated.
    if (car.getComponent<AIVehicle>() == nullptr) return;

    AIVehicle& driver = *car.getComponent<AIVehicle>();
    driver.wayMove = departure->backward ? WayMove::Left : WayMove::Right;
    driver.myStatue = departure->backward ? "NextPoint" : "PreviousPoint";
    driver.currentNode = node.gameObject();
    driver.nextNode = departure->next;

    engine::Transform& t = car.transform();
    // A way point straight above or below (or on top of) the car gives no heading: the car
    // keeps the level identity rotation rather than standing on its nose.
    const Vec3 toward = departure->faces->transform().position() - t.position();
    const Vec3 level(toward.x, 0, toward.z);
    if (math::isFinite(toward) && glm::length(level) > math::kEpsilon) t.setRotation(math::lookRotation(toward));
    // Must follow the rotation, since the offset is along the car's own right. The heading was
    // taken from the unshifted position, so the car runs parallel to the line between the way
    // points instead of converging on it.
    t.setPosition(t.transformPoint(Vec3(departure->sideways, 0, 0)));
}

// The candidate lies within 200 m of the spawner and the mesh point within 200 m of the candidate,
// so a pedestrian can appear up to 400 m away. Clearance is tested at the mesh point, where it
// will stand.
void CreateAI::SpawnHuman(const engine::TemplateRef& prefab) {
    AIContoller& manager = *AIContoller::manager;
    const Vec3 candidate = transform().position() + random().insideUnitSphere() * kScatterRadius;
    const engine::NavigationSystem* navigation = world().system<engine::NavigationSystem>();
    if (navigation == nullptr || !prefab) return;
    const engine::NavMeshHit hit = navigation->samplePosition(candidate, kMeshSearchDistance);
    if (!hit.found) return;
    if (anyTagged(engine::Physics::overlapSphere(*this, hit.position, kHumanClearance), {"Human", "Vehicle"})) return;
    if (manager.currentHumans >= manager.maxHumans) return;
    ++manager.currentHumans;
    engine::GameObject& human = scene().instantiate(*prefab, hit.position, math::identity());
    human.addComponent<CountedMark>().human = true;
    if (PopulationRecord* record = PopulationRecord::current.get()) record->spawned(false);
}

}  // namespace game
