#include "game/traffic/AIVehicle.h"

#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/Gizmos.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/GizmoObject.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"

namespace game {

namespace math = engine::math;

namespace {

constexpr float kMinTwoWayOffset = 3;   // m
constexpr float kMaxTwoWayOffset = 20;  // m
constexpr float kWidthRedraw = 0.1f;    // m taken off the remembered width after an exit draw

}  // namespace

std::array<AIVehicle::Probe, AIVehicle::kProbeCount> AIVehicle::probes() const {
    return {{{-1, -1, 7}, {0, 0, 10}, {1, 1, 7}, {-1, -3, 6}, {0, 0, -rayCastBackLentgh}, {1, 3, 6}}};
}

void AIVehicle::start() {
    if (AIContoller::manager) playerTarget = AIContoller::manager->player;
    throttleLevel = forwardSpeed;
    AIActive = vehicleStatus == VehicleStatus::AI;
    if (AIActive && currentNode) {
        const Node* n = currentNode->getComponent<Node>();
        if (n != nullptr && n->mode == "OnWay") oneWay = true;
    }
}

void AIVehicle::update() {
    if (!AIActive) return;
    const float dt = time().deltaTime();
    AIBrake = false;
    trafficStop = false;
    throttleLevel = forwardSpeed;
    if (avoidSteer != 0) avoidSteer = math::smoothStep(avoidSteer, 0, 10 * dt);

    const ProbeResult probed = castProbes();
    if (glm::distance(raycastPoint->position(), playerTarget->position()) < kPlayerBrakeDistance) AIBrake = true;
    if (blocked) recover(probed.anyHit, dt);

    if (AIBrake || blocked)
        AIAccel = reverseTimer == kReverseTime ? throttleLevel / -100 : 0;
    else
        AIAccel = throttleLevel / 50;
    avoidSteer = math::smoothStep(avoidSteer, (probed.rightSteer + probed.leftSteer) * 50, 5 * dt);
    // While a blockage is being backed out of, the steering is mirrored.
    const float divisor = reverseTimer == 0 ? 60.0f : -40.0f;
    AISteer = math::smoothStep(AISteer, targetSteerAngle / divisor, steerSpeed / 3);

    FollowNodes();
    // A light found by the route step brakes through AIBrake, which the controllers take
    // as their hand brake: on the back wheels alone, and loosening their grip while the
    // throttle is held, so that a car kept on the throttle slides through the red. The
    // throttle is released with it: the engine brake on every wheel stops the car.
    if (trafficStop) AIAccel = 0;
    if (!nextNode) return;
    const engine::Vec3 p = transform().inverseTransformPoint(nextNode->transform().position());
    targetSteerAngle = math::clamp(std::atan2(p.x + widthDistance, p.z) * math::kRad2Deg + avoidSteer,
                                   -kMaxSteerAngle, kMaxSteerAngle);
}

AIVehicle::ProbeResult AIVehicle::castProbes() {
    const engine::Transform& origin = *raycastPoint;
    ProbeResult result;
    const auto probeTable = probes();
    for (int i = 0; i < kProbeCount; ++i) {
        const Probe& probe = probeTable[size_t(i)];
        const engine::Vec3 from = origin.transformPoint({probe.originX, 0, 0});
        const engine::Vec3 direction =
            origin.transformDirection({probe.sideways * rayCastAngle, 0, probe.forward * rayCastLentgh});
        // The rear probe's length is negative: the engine reports no hit for it.
        const float length = probe.forward * rayCastLentgh;
        const std::optional<engine::RaycastHit> hit =
            engine::Physics::raycast(*this, from, direction, length, layerMask, engine::QueryTriggers::Ignore);
        if (!hit) continue;
        const float d = hit->distance;
        switch (i) {
            case 0:
            case 3:
                if (vehicleSpeed > 10) throttleLevel -= 1;
                result.rightSteer = 10 - d;
                if (d < 0.5f) startHorn(2, 5);
                break;
            case 2:
            case 5:
                if (vehicleSpeed > 10) throttleLevel -= 1;
                result.leftSteer = d - 10;
                if (d < 0.5f) startHorn(2.5f, 5);
                break;
            case 1:
                if (d < 5) startHorn(5, 10);
                result.rightSteer = 5;
                break;
            case 4:
                if (vehicleSpeed > 0) AIBrake = true;
                break;
        }
        result.anyHit = true;
        // Queue behind, or stop beside, a vehicle waiting at a light and heading within
        // 120 degrees of this one.
        const engine::Transform* root = hit->gameObject->transform().root();
        if (const AIVehicle* other = root->gameObject().getComponent<AIVehicle>()) {
            if (other != this && other->trafficStop &&
                std::abs(glm::dot(transform().rotation(), root->rotation())) > 0.5f)
                AIBrake = other->AIBrake;
        }
    }
    return result;
}

void AIVehicle::startHorn(float waitMin, float waitMax) {
    if (hornWaitTimer == 0 && !blocked) {
        hornWaitTimer = random().range(waitMin, waitMax);
        if (horn) horn->play();
    }
    blocked = true;
}

void AIVehicle::recover(bool anyHit, float dt) {
    if (hornWaitTimer != 0) {
        hornWaitTimer = math::moveTowards(hornWaitTimer, 0, dt);
        return;
    }
    if (anyHit) {
        if (reverseTimer != kReverseTime) {
            reverseTimer = math::moveTowards(reverseTimer, kReverseTime, dt);
            AIBrake = true;
        }
        clearTimer = 0;
        return;
    }
    clearTimer = math::moveTowards(clearTimer, kClearTime, dt);
    if (clearTimer == kClearTime) {
        reverseTimer = 0;
        blocked = false;
    }
}

void AIVehicle::FollowNodes() {
    const engine::Vec3 probeOrigin = raycastPoint->position();
    if (nextNode && glm::distance(probeOrigin, nextNode->transform().position()) < nextNodeDistance &&
        currentNode.get() != nextNode.get())
        currentNode = nextNode;
    engine::GameObject* current = currentNode.get();
    if (current == nullptr) return;

    if (const WaysControl* junction = current->getComponent<WaysControl>()) {
        if (!junctionHandled) {
            nextNode = ChooseJunctionExit(nextNode.get(), junction->ways);
            junctionHandled = true;
        }
        return;
    }

    currentNodeComponent = current->getComponent<Node>();
    const Node& node = *engine::Required<Node>(currentNodeComponent);
    widthDistanceRefrash(&node);
    const bool concerned = (node.nodeState == "NextPoint" && myStatue == "PreviousPoint") ||
                           (node.nodeState == "PreviousPoint" && myStatue == "NextPoint");
    if (concerned && node.trafficMode != TrafficState::Go) {
        trafficStop = true;
        AIBrake = true;
    }
    if (wayMove == WayMove::Left) {
        lastNode = currentNode;
        nextNode = node.previousNode;
    } else if (wayMove == WayMove::Right) {
        lastNode = currentNode;
        nextNode = node.nextNode;
    }
    junctionHandled = false;
}

engine::GameObject* AIVehicle::ChooseJunctionExit(engine::GameObject* fallback, int wayCount) {
    const WaysControl& junction = *currentNode->getComponent<WaysControl>();
    engine::GameObject* result = fallback;
    // Only ways that are set and are not the one the vehicle arrived by can be drawn, so
    // the draw always ends.
    std::vector<int> exits;
    for (int k = 1; k <= std::min(wayCount, 4); ++k)
        if (junction.way(k) != nullptr && junction.way(k) != lastNode.get()) exits.push_back(k);
    if (exits.empty()) {
        engine::Log::once("no exit " + std::to_string(junction.gameObject().id().asInteger()),
                          "junction " + junction.gameObject().name() +
                              " has no way out but the arriving one: traffic turns back there",
                          engine::Log::Level::Warning);
        chosenWay = 0;
        if (lastNode) {
            result = lastNode.get();
            wayMove = WayMove::Left;
            myStatue = "NextPoint";
        }
    } else {
        chosenWay = exits[size_t(random().range(0, int(exits.size())))];
        wayChosen = true;
        engine::GameObject& way = *junction.way(chosenWay);
        const Node& wayNode = *engine::Required<Node>(way.getComponent<Node>());
        oneWay = junction.wayMode(chosenWay) == 0;
        const std::optional<int> number = wayNode.number();
        wayMove = number && *number >= 2 ? WayMove::Left : WayMove::Right;
        result = &way;
        myStatue = wayNode.nodeState;
    }
    maxWidthDistance -= kWidthRedraw;
    wayChosen = false;
    if (lastNode) widthDistanceRefrash(lastNode->getComponent<Node>());
    return result;
}

void AIVehicle::widthDistanceRefrash(const Node* node) {
    if (node == nullptr) return;
    const float w = node->widthDistance;
    if (oneWay) {
        if (maxWidthDistance != w) {
            maxWidthDistance = w;
            widthDistance = random().range(-w, w);
        }
        return;
    }
    minWidthDistance = kMinTwoWayOffset;
    const float c = math::clamp(w, kMinTwoWayOffset, kMaxTwoWayOffset);
    if (maxWidthDistance != c) {
        maxWidthDistance = c;
        widthDistance = random().range(kMinTwoWayOffset, c);
    }
}

void AIVehicle::onDrawGizmos() {
    if (!drawGozmos || !raycastPoint) return;
    const engine::Transform& origin = *raycastPoint;
    engine::Gizmos::setColor(engine::Required<GizmoObject>(origin.gameObject().getComponent<GizmoObject>())->gizmoColor);
    for (const Probe& probe : probes())
        engine::Gizmos::drawRay(origin.transformPoint({probe.originX, 0, 0}),
                                origin.transformDirection({probe.sideways * rayCastAngle, 0, probe.forward * rayCastLentgh}));
}

}  // namespace game
