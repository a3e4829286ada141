#include "game/traffic/AIVehicle.h"

#include <cmath>
#include <limits>
#include <vector>

#include "content/models/ContentLayers.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Gizmos.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/GizmoObject.h"
#include "game/traffic/JunctionClaim.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"

namespace game {

namespace math = engine::math;

namespace {

constexpr float kMinTwoWayOffset = 3;   // m
constexpr float kMaxTwoWayOffset = 20;  // m
constexpr float kWidthRedraw = 0.1f;    // m taken off the remembered width after an exit draw
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// Where a car leaving a junction by way point `way` heads: along its lane, forward from a
// way point numbered 1 and backward from any other (as the exit draw sends it), else from
// the junction object `from` toward the way point.
engine::Vec3 leavingHeading(const engine::GameObject& way, const engine::Vec3& from) {
    const engine::Vec3 at = way.transform().position();
    if (const Node* n = way.getComponent<Node>()) {
        const std::optional<int> number = n->number();
        const engine::GameObject* along = number && *number >= 2 ? n->previousNode.get() : n->nextNode.get();
        if (along != nullptr) return along->transform().position() - at;
    }
    return at - from;
}

// Whether the road that a car arrives by at junction object `junction`, heading
// `heading`, carries traffic both ways: a lane of its junction (from any of the junction's
// junction objects, its siblings) leaves it heading back the other way, or arrives heading
// the other way (where the road does not go on beyond the junction, its oncoming cars all
// turn).
bool twoWayRoad(const engine::GameObject& junction, const engine::Vec3& heading) {
    const engine::Transform* group = junction.transform().parent();
    const size_t count = group != nullptr ? group->childCount() : 1;
    for (size_t i = 0; i < count; ++i) {
        const engine::GameObject& other = group != nullptr ? group->child(i)->gameObject() : junction;
        const WaysControl* control = other.getComponent<WaysControl>();
        if (control == nullptr) continue;
        const engine::Vec3 at = other.transform().position();
        for (int k = 1; k <= std::min(control->ways, 4); ++k) {
            const engine::GameObject* way = control->way(k);
            if (way == nullptr) continue;
            engine::Vec3 d = k == 1 ? at - way->transform().position() : leavingHeading(*way, at);
            d.y = 0;
            if (glm::length(d) > 0 && glm::dot(glm::normalize(d), heading) < -0.9f) return true;
        }
    }
    return false;
}

// The car (traffic or parked) whose body `hit` lies on, if any.
const AIVehicle* carOf(const engine::RaycastHit& hit) {
    return hit.rigidbody != nullptr ? hit.rigidbody->gameObject().getComponent<AIVehicle>() : nullptr;
}

}  // namespace

float AIVehicle::turnSpeed(const engine::Vec3& arriving, const engine::Vec3& leaving) {
    // Zero-length headings read as straight on.
    const float angle = math::angle({arriving.x, 0, arriving.z}, {leaving.x, 0, leaving.z});
    if (angle < kStraightAngle) return kNoLimit;
    if (angle <= 90) return kTurnSpeed * std::sqrt(90 / angle);
    return math::lerp(kTurnSpeed, kTightTurnSpeed, (angle - 90) / 90);
}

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
    if (!AIActive) {
        // Whoever drives now, this driver no longer waits for the junction it asked for.
        if (junctionClaim) junctionClaim->release(*this);
        junctionClaim = nullptr;
        return;
    }
    const float dt = time().deltaTime();
    AIBrake = false;
    trafficStop = false;
    queued = false;
    throttleLevel = forwardSpeed;
    if (avoidSteer != 0) avoidSteer = math::smoothStep(avoidSteer, 0, 10 * dt);

    const ProbeResult probed = castProbes();
    if (glm::distance(raycastPoint->position(), playerTarget->position()) < kPlayerBrakeDistance) AIBrake = true;
    // A car that queues waits for the queue to move instead of backing out of it (a
    // blockage it met before the car ahead began to wait ends).
    if (queued) {
        blocked = false;
        hornWaitTimer = reverseTimer = clearTimer = 0;
    }
    if (blocked) recover(probed.anyHit, dt);
    if (probed.followBrake) AIBrake = true;

    if (AIBrake || blocked)
        AIAccel = reverseTimer == kReverseTime ? throttleLevel / -100 : 0;
    else
        AIAccel = probed.followCoast ? 0 : throttleLevel / 50;
    // A car queueing behind one that waits at a light stays in its lane behind it instead of
    // swerving round it onto the pavement.
    const float avoidTarget = queued ? 0.0f : (probed.rightSteer + probed.leftSteer) * 50;
    avoidSteer = math::smoothStep(avoidSteer, avoidTarget, 5 * dt);
    keepToStreet();
    // While a blockage is being backed out of, or the car backs off, the steering is mirrored.
    const float divisor = reverseTimer == 0 && backOffTimer == 0 ? 60.0f : -40.0f;
    AISteer = math::smoothStep(AISteer, targetSteerAngle / divisor, steerSpeed / 3);

    FollowNodes();
    giveWay();
    yieldToOncoming();
    // A light found by the route step brakes through AIBrake, which the controllers take
    // as their hand brake: on the back wheels alone, and loosening their grip while the
    // throttle is held, so that a car kept on the throttle slides through the red. The
    // throttle is released with it: the engine brake on every wheel stops the car.
    if (trafficStop) AIAccel = 0;
    slowForTurn();
    brakeOrBackOff(dt);
    if (!nextNode) return;
    const engine::Vec3 p = transform().inverseTransformPoint(laneHeld().value_or(nextNode->transform().position()));
    targetSteerAngle = math::clamp(std::atan2(p.x + widthDistance, p.z) * math::kRad2Deg + avoidSteer,
                                   -kMaxSteerAngle, kMaxSteerAngle);
}

AIVehicle::ProbeResult AIVehicle::castProbes() {
    const engine::Transform& origin = *raycastPoint;
    ProbeResult result;
    // The first very close hit asks for the horn (the later ones would find it started).
    auto askHorn = [&](float waitMin, float waitMax) {
        if (!result.hornWait) result.hornWait = {waitMin, waitMax};
    };
    // The junction turn, worked out for the first hit that needs it.
    std::optional<std::optional<JunctionTurn>> turn;
    auto turnNow = [&]() -> const std::optional<JunctionTurn>& {
        if (!turn) turn = junctionTurn();
        return *turn;
    };
    const auto probeTable = probes();
    bool followed = false;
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
        // A vehicle that a side probe sees clear of the car's path (parked at the kerb, or
        // passing in the next lane) is not in the way: the car neither swerves nor stops for
        // it. Its nearness still slows the car, and it still counts for queueing.
        // Nor is a car parked beside the exit lane of a junction turn, which the probes sweep
        // across as the car turns (at the corner of a street with parking).
        const bool sideProbe = i != 1 && i != 4;
        const AIVehicle* car = carOf(*hit);
        const bool clearVehicle = car != nullptr && ((sideProbe && besidePath(*hit, *car)) ||
                                                     (i != 4 && besideExit(*hit, *car, turnNow())));
        // A vehicle ahead in its lane, heading its way, is followed: the car brakes for it in
        // time instead of swerving round it (toward the kerb) or sounding the horn at it.
        bool inLane = false;
        if (i <= 2 && car != nullptr && !clearVehicle && !blocked && ahead(*hit, *car)) {
            followed = true;
            const float mine = vehicleSpeed / kSpeedMeasure;
            const float theirs = std::max(0.0f, glm::dot(hit->rigidbody->velocity(), transform().forward()));
            if (mine > theirs || d < kFollowGap) {
                const float needed = kFollowGap + (mine * mine - theirs * theirs) / (2 * kFollowDecel);
                result.followBrake = result.followBrake || d < needed;
                result.followCoast = result.followCoast || d < needed + kFollowCoast;
            }
            inLane = followTimer < kFollowPatience;
        }
        const bool steersClear = clearVehicle || inLane;
        switch (i) {
            case 0:
            case 3:
                if (vehicleSpeed > 10) throttleLevel -= 1;
                if (steersClear) break;
                result.rightSteer = 10 - d;
                if (d < 0.5f) askHorn(2, 5);
                break;
            case 2:
            case 5:
                if (vehicleSpeed > 10) throttleLevel -= 1;
                if (steersClear) break;
                result.leftSteer = d - 10;
                if (d < 0.5f) askHorn(2.5f, 5);
                break;
            case 1:
                if (steersClear) break;
                if (d < 5) askHorn(5, 10);
                result.rightSteer = 5;
                break;
            case 4:
                if (vehicleSpeed > 0) AIBrake = true;
                break;
        }
        if (!clearVehicle) result.anyHit = true;
        // Queue behind, or stop beside, a vehicle waiting at a light (or queueing for one)
        // and heading within 120 degrees of this one.
        const engine::Transform* root = hit->gameObject->transform().root();
        if (const AIVehicle* other = root->gameObject().getComponent<AIVehicle>()) {
            if (other != this && (other->trafficStop || other->queued) &&
                std::abs(glm::dot(transform().rotation(), root->rotation())) > 0.5f) {
                AIBrake = other->AIBrake;
                queued = other->AIBrake;
            }
        }
    }
    // Patience behind a vehicle that stands runs out: it becomes a blockage.
    following = result.followCoast;
    if (!blocked) followTimer = followed && vehicleSpeed < kStuckSpeed ? followTimer + time().deltaTime() : 0;
    // A queue is no blockage: a queueing car sounds no horn at it (and, in update, waits
    // for the queue to move instead of backing out of it across the kerb).
    if (result.hornWait && !queued) startHorn(result.hornWait->first, result.hornWait->second);
    return result;
}

bool AIVehicle::ahead(const engine::RaycastHit& hit, const AIVehicle& other) const {
    if (&other == this) return false;
    return glm::dot(transform().forward(), hit.rigidbody->transform().forward()) > kFollowHeading;
}

bool AIVehicle::besidePath(const engine::RaycastHit& hit, const AIVehicle& other) const {
    const engine::RigidBody* body = hit.rigidbody;
    if (&other == this) return false;
    if (std::abs(raycastPoint->inverseTransformPoint(hit.point).x) <= kPathHalfWidth) return false;
    // One that moves across the car's heading may be about to cross its path.
    const bool along = std::abs(glm::dot(transform().forward(), body->transform().forward())) > kAlongPath;
    return along || glm::length(body->velocity()) < kStandingStill;
}

bool AIVehicle::besideExit(const engine::RaycastHit& hit, const AIVehicle& other,
                           const std::optional<JunctionTurn>& turn) const {
    const engine::RigidBody* body = hit.rigidbody;
    if (other.vehicleStatus != VehicleStatus::EmptyOff || !turn) return false;
    const engine::Vec3 at = body->transform().position();
    if (glm::dot(at - turn->at, turn->out) <= 0 ||
        std::abs(glm::dot(body->transform().forward(), turn->out)) <= kAlongPath)
        return false;
    // The car keeps its lane offset from the exit's way points (on a two-way street they
    // mark the middle of the road).
    const float side = glm::dot(at - nextNode->transform().position(), turn->across) - widthDistance;
    return std::abs(side) > kExitLaneHalfWidth;
}

void AIVehicle::keepToStreet() {
    if (avoidSteer == 0) return;
    const float side = avoidSteer > 0 ? 1.0f : -1.0f;
    const engine::Vec3 at = raycastPoint->transformPoint({side * kKerbSide, 0, kKerbAhead});
    const std::optional<engine::RaycastHit> ground =
        engine::Physics::raycast(*this, at + math::kUp, -math::kUp, kKerbDrop + 1, content::ContentLayers::groundMask(),
                                 engine::QueryTriggers::Ignore);
    if (!ground || ground->gameObject->tag() != kStreetTag) avoidSteer = 0;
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
    // A way point is reached close by, or once passed close beside it: a car pushed off its
    // line near one would otherwise circle round it for good, the point inside its turn.
    const engine::Vec3 probeOrigin = raycastPoint->position();
    if (nextNode && currentNode.get() != nextNode.get()) {
        const engine::Vec3 at = nextNode->transform().position();
        const float distance = glm::distance(probeOrigin, at);
        if (distance < nextNodeDistance ||
            (distance < kPassedBeside && raycastPoint->inverseTransformPoint(at).z < 0))
            currentNode = nextNode;
    }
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

void AIVehicle::giveWay() {
    yielding = false;
    const engine::GameObject* current = currentNode.get();
    // Crossing: the claim is kept until the way point after the junction.
    if (current != nullptr && current->getComponent<WaysControl>() != nullptr) return;
    const engine::GameObject* next = nextNode.get();
    const WaysControl* ahead = next != nullptr ? next->getComponent<WaysControl>() : nullptr;
    // A car held by a red light does not keep the junction from the others.
    JunctionClaim* wanted = ahead != nullptr && !trafficStop ? JunctionClaim::of(*ahead) : nullptr;
    if (junctionClaim && junctionClaim.get() != wanted) junctionClaim->release(*this);
    junctionClaim = wanted;
    if (wanted == nullptr || wanted->request(*this)) return;
    yielding = true;
    trafficStop = true;
    AIBrake = true;
}

void AIVehicle::slowForTurn() {
    junctionSpeed = kNoLimit;
    const engine::GameObject* current = currentNode.get();
    const engine::GameObject* next = nextNode.get();
    if (current == nullptr || next == nullptr) return;
    if (const WaysControl* crossing = current->getComponent<WaysControl>()) {
        const engine::Vec3 at = crossing->transform().position();
        if (lastNode && next != current)
            junctionSpeed = turnSpeed(at - lastNode->transform().position(), leavingHeading(*next, at));
    } else if (const WaysControl* ahead = next->getComponent<WaysControl>()) {
        // The exit is drawn only in the junction: slow for the sharpest one it may be.
        const engine::Vec3 at = ahead->transform().position();
        const engine::Vec3 arriving = at - current->transform().position();
        for (int k = 1; k <= std::min(ahead->ways, 4); ++k) {
            const engine::GameObject* way = ahead->way(k);
            if (way != nullptr && way != current)
                junctionSpeed = std::min(junctionSpeed, turnSpeed(arriving, leavingHeading(*way, at)));
        }
    }
    if (AIAccel > 0 && vehicleSpeed > junctionSpeed) AIAccel = 0;
}

void AIVehicle::brakeOrBackOff(float dt) {
    if (backOffTimer > 0) {
        backOffTimer = math::moveTowards(backOffTimer, 0, dt);
        AIAccel = forwardSpeed / -100;  // the level at which a blockage is backed out of
        AIBrake = false;
        if (vehicleSpeed > kBackUpSpeed) AIAccel = 0;  // at walking pace at most, as below
        return;
    }
    // On the throttle and not moving, with no probe to tell why: something the probes do
    // not see (a lamp post, a kerb, the corner of a car beside them) holds the car.
    stuckTimer = AIAccel > 0 && !AIBrake && !blocked && vehicleSpeed < kStuckSpeed ? stuckTimer + dt : 0;
    if (stuckTimer >= kStuckTime) {
        stuckTimer = 0;
        backOffTimer = kBackOffTime;
    }
    // The brake command is the controllers' hand brake, on the back wheels alone: from
    // town speed it spins the car. A negative throttle brakes every wheel, as the player's
    // brake pedal does.
    if (AIBrake && reverseTimer != kReverseTime && vehicleSpeed > kFootBrakeSpeed) AIAccel = forwardSpeed / -50;
    // Backing up (out of a blockage, or off something unseen) goes no faster than walking
    // pace: the throttle is let go above it.
    if (AIAccel < 0 && reverseTimer == kReverseTime && vehicleSpeed > kBackUpSpeed) AIAccel = 0;
}

std::optional<AIVehicle::JunctionTurn> AIVehicle::junctionTurn() const {
    const engine::GameObject* current = currentNode.get();
    const engine::GameObject* next = nextNode.get();
    if (current == nullptr || next == nullptr || next == current || !lastNode ||
        current->getComponent<WaysControl>() == nullptr)
        return std::nullopt;
    JunctionTurn turn;
    turn.at = current->transform().position();
    engine::Vec3 in = turn.at - lastNode->transform().position(), out = leavingHeading(*next, turn.at);
    in.y = out.y = 0;
    if (!(glm::length(in) > 0) || !(glm::length(out) > 0) || math::angle(in, out) < kStraightAngle) return std::nullopt;
    turn.in = glm::normalize(in);
    turn.out = glm::normalize(out);
    turn.across = {turn.out.z, 0, -turn.out.x};
    turn.facing = glm::dot(turn.in, turn.across);
    return turn;
}

bool AIVehicle::turnsAcross() const {
    const std::optional<JunctionTurn> turn = junctionTurn();
    return turn && turnsAcross(*turn);
}

bool AIVehicle::turnsAcross(const JunctionTurn& turn) const {
    return turn.facing >= kSideTurn && twoWayRoad(*currentNode, turn.in);
}

std::optional<engine::Vec3> AIVehicle::laneHeld() const {
    const std::optional<JunctionTurn> turn = junctionTurn();
    // A tight turn passes close to its corner: every right turn, and a left one from a
    // one-way street (its left-hand lane runs along the kerb); a left turn from a two-way
    // road crosses the lanes that leave by it and swings wide by itself. A tight turn is held
    // until the exit lane's centre line is kTurnIn ahead or, into a far lane, until the car
    // is kTurnEarly before the junction object.
    if (!turn || std::abs(turn->facing) < kSideTurn || turnsAcross(*turn)) return std::nullopt;
    const engine::Vec3 exitAt = nextNode->transform().position();
    const engine::Vec3 car = transform().position();
    const float fromJunction = glm::dot(exitAt - turn->at, turn->across) / turn->facing;
    const float turnAt = std::max(kTurnIn, fromJunction + kTurnEarly);
    if (glm::dot(exitAt - car, turn->across) / turn->facing <= turnAt) return std::nullopt;
    return turn->at + turn->in * (glm::dot(car - turn->at, turn->in) + kLaneLookAhead);
}

void AIVehicle::yieldToOncoming() {
    if (trafficStop) return;
    const std::optional<JunctionTurn> turned = junctionTurn();
    if (!turned || !turnsAcross(*turned)) return;
    const JunctionTurn& turn = *turned;
    // Once it has begun to turn it goes on.
    engine::Vec3 heading = transform().forward();
    heading.y = 0;
    if (!(glm::length(heading) > 0) || glm::dot(glm::normalize(heading), turn.in) < kAlongPath) return;
    const engine::Vec3 left{-turn.in.z, 0, turn.in.x};
    const std::optional<engine::RaycastHit> hit = engine::Physics::sphereCast(
        *this, raycastPoint->position() + left * kOncomingSide, kOncomingRadius, turn.in, kOncomingLook,
        1u << content::ContentLayers::kVehicle, engine::QueryTriggers::Ignore);
    const AIVehicle* other = hit ? carOf(*hit) : nullptr;
    if (other == nullptr || other == this || other->turnsAcross()) return;
    const engine::RigidBody* body = hit->rigidbody;
    if (glm::dot(body->transform().forward(), turn.in) > -kAlongPath || glm::length(body->velocity()) < kStandingStill)
        return;
    yielding = true;
    trafficStop = true;
    AIBrake = true;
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
