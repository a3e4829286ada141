/*
 * Puts traffic cars on the lanes and measures how they drive. populate places the cars and creates
 * a watch with one record for each; update then compares every car with its record from the frame
 * before to count stops, light runs, slides and time off the road. Standing time is settled last,
 * because whether a car may stand depends on the cars ahead of it. report turns the records into
 * JSON, per car and in total.
 */
#include "game/traffic/TrafficWatch.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"
#include "game/vehicles/TrafficCarTemplates.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

namespace {

constexpr float kGravity = 9.81f;     // m/s^2
// 0.5 is the cosine of 60 degrees.
constexpr float kRolledUp = 0.5f;     // cosine of the tilt beyond which a car has rolled
constexpr float kQueueSide = 2.5f;    // m to either side of a car's axis that still counts as its lane

// The way points a car may start on: inside a lane, with a way point after it.
bool startable(const Node& n) {
    return n.nextNode && n.nextNode->getComponent<Node>() != nullptr && n.nextNode->getComponent<WaysControl>() == nullptr;
}

}  // namespace

std::vector<AIVehicle*> TrafficWatch::placeCars(engine::Scene& scene, int count) {
    std::vector<Node*> candidates;
    for (Node* n : scene.findObjectsOfType<Node>())
        if (startable(*n)) candidates.push_back(n);
    std::vector<engine::Vec3> taken;
    // The player's position counts as taken, so no car starts within kMinSpacing of the player.
    if (AIContoller::manager && AIContoller::manager->player) taken.push_back(AIContoller::manager->player->position());
    std::vector<AIVehicle*> placed;
    const content::CarBody bodies[] = {content::CarBody::Sedan, content::CarBody::Hatchback, content::CarBody::Van};
    // Spread the cars over the whole list (paths come in the city's lane order), then fill
    // in from the start of it when spacing left gaps.
    const size_t stride = candidates.empty() || count <= 0 ? 1 : std::max<size_t>(1, candidates.size() / size_t(count));
    // With 100 candidates and a count of 12 the stride is 8: the first pass tries 0, 8, 16 and so
    // on to 96, the second 1, 9, 17. Each candidate is tried at most once, so fewer than count
    // cars may be placed when spacing rules too many out.
    for (size_t pass = 0; pass < stride && int(placed.size()) < count; ++pass)
        for (size_t i = pass; i < candidates.size() && int(placed.size()) < count; i += stride) {
            Node& at = *candidates[i];
            const engine::Vec3 p = at.transform().position();
            bool free = true;
            for (const engine::Vec3& t : taken) free = free && glm::distance(p, t) >= kMinSpacing;
            if (!free) continue;
            taken.push_back(p);
            engine::Vec3 ahead = at.nextNode->transform().position() - p;
            // Levelled so that the car starts upright even where the lane climbs; its position is
            // put at height 0 for the same start.
            ahead.y = 0;
            AIVehicle& ai = TrafficCarTemplates::create(scene, {p.x, 0, p.z}, engine::math::lookRotation(ahead),
                                                        bodies[placed.size() % 3]);
            // The driver starts as if it had just reached this way point and is heading for the
            // next one.
            ai.currentNode = at.gameObject();
            ai.wayMove = WayMove::Right;
            ai.myStatue = "PreviousPoint";
            ai.nextNode = at.nextNode;
            placed.push_back(&ai);
        }
    return placed;
}

TrafficWatch& TrafficWatch::populate(engine::Scene& scene, int count) {
    const std::vector<AIVehicle*> placed = placeCars(scene, count);
    TrafficWatch& watch = scene.createObject("TrafficWatch").addComponent<TrafficWatch>();
    for (AIVehicle* ai : placed) {
        CarRecord r;
        r.car = *ai;
        r.name = "car " + std::to_string(watch.cars_.size() + 1);
        // Seeded with the starting place, or the first frame would count the way from the default
        // position as distance driven.
        r.lastPosition = ai->transform().position();
        watch.cars_.push_back(std::move(r));
    }
    return watch;
}

void TrafficWatch::update() {
    const float dt = time().deltaTime();
    // Nothing is measured in a frame without time, such as a paused one; written this way round,
    // the test also turns away NaN.
    if (!(dt > 0)) return;
    struct Now {
        engine::Vec3 position, forward;
        bool standing;
    };
    // Runs parallel to cars_. The entry of a car that is gone is never filled, so each loop below
    // checks the car before reading it.
    std::vector<Now> now(cars_.size());
    for (size_t i = 0; i < cars_.size(); ++i) {
        CarRecord& r = cars_[i];
        AIVehicle* ai = r.car.get();
        if (ai == nullptr) continue;
        const engine::Transform& t = ai->transform();
        const engine::Vec3 p = t.position();
        r.distance += glm::distance(p, r.lastPosition);
        r.lastPosition = p;
        now[i] = {p, t.forward(), ai->vehicleSpeed < kStandingSpeed};
        // trafficStop alone does not tell a light from giving way, so a yielding car is taken out
        // here.
        const bool atLight = ai->trafficStop && !ai->isYielding();
        // Counts the moment a stop begins, not its frames: r.waiting and r.yielding still hold the
        // previous frame's state and are updated only further down.
        if (atLight && !r.waiting) ++r.redLightStops;
        if (ai->isYielding() && !r.yielding) ++r.giveWayStops;
        // A car that stood after passing on green has lost that pass and is judged by the light as
        // it is when it moves on.
        if (now[i].standing) r.passedOnGreen = false;
        if (engine::GameObject* reached = ai->currentNode.get(); reached != r.lastReached.get()) {
            r.lastReached = reached;
            const WaysControl* junction = reached != nullptr ? reached->getComponent<WaysControl>() : nullptr;
            // Way 1 is the way point the car comes from when it enters the junction, so its light
            // is the one that concerns it.
            const engine::GameObject* arriving = junction != nullptr ? junction->way(1) : nullptr;
            const Node* stopLine = arriving != nullptr ? arriving->getComponent<Node>() : nullptr;
            // Yellow counts as well as red. A car that was moving when it reached the stop line on
            // green is not charged if the light changes before it gets to the junction object.
            if (stopLine != nullptr && ai->lastNode.get() == arriving && stopLine->trafficMode != TrafficState::Go &&
                !r.passedOnGreen)
                ++r.redLightRuns;
            const Node* way = reached != nullptr ? reached->getComponent<Node>() : nullptr;
            // Set after the check above, which needs the value from the way point before. On a
            // stop line it remembers whether the car came by on green.
            r.passedOnGreen = way != nullptr && way->trafficMode == TrafficState::Go && !now[i].standing;
        }
        r.waiting = atLight;
        r.yielding = ai->isYielding();
        // Never cleared again, so a car that rights itself still counts as rolled.
        if (glm::dot(t.up(), engine::math::kUp) < kRolledUp) r.rolled = true;
        // The ray starts 1 m above the car's position, so that it does not begin below the road
        // surface. Finding no ground counts as off the road, just like ground without the "street"
        // tag.
        const auto ground = engine::Physics::raycast(*this, p + engine::Vec3(0, 1, 0), -engine::math::kUp, 3,
                                                     content::ContentLayers::groundMask(), engine::QueryTriggers::Ignore);
        if (!ground || ground->gameObject->tag() != "street") ++r.offRoadFrames;
        if (const auto* control = ai->gameObject().getComponent<VehicleControl>()) {
            float slide = 0;
            // Looks only at wheels that steer and touch the ground; a car with none of them in
            // contact has a slide of 0 this frame.
            for (const WheelData& w : control->wheels())
                if (w.maxSteer > 0 && w.collider)
                    if (const auto hit = w.collider->groundHit()) slide = std::max(slide, std::abs(hit->sidewaysSlip));
            if (slide > kSlideSpeed) ++r.slideFrames;
            r.maxFrontSlide = std::max(r.maxFrontSlide, slide);
        }
        // Lateral acceleration from the change of the body's velocity over the window.
        if (const auto* body = ai->gameObject().getComponent<engine::RigidBody>()) {
            r.windowTime += dt;
            // Measuring over a window evens out jolts of single frames. The division uses the time
            // really gathered, as the last frame may overshoot the window. A sideways change of 2
            // m/s in 0.5 s gives 4 m/s^2, or about 0.41 g.
            if (r.windowTime >= kLateralWindow) {
                const engine::Vec3 v = body->velocity();
                const float lateral = std::abs(glm::dot((v - r.windowVelocity) / r.windowTime, t.right()));
                r.maxLateralG = std::max(r.maxLateralG, lateral / kGravity);
                r.windowVelocity = v;
                r.windowTime = 0;
            }
        }
    }
    // Excuses: a light, the driver's own queueing behind or beside a car at a light, or the
    // excused car just ahead in the lane; settled over as many rounds as a queue can be long.
    for (size_t i = 0; i < cars_.size(); ++i)
        cars_[i].excused = cars_[i].car && now[i].standing && (cars_[i].waiting || cars_[i].car->isQueued());
    // An excuse travels backwards through a queue, and the list order need not match the road.
    // With the rear car listed first, then the middle one, then the one at the light, round one
    // excuses the middle car and round two the rear one; a round that changes nothing ends the
    // search.
    for (size_t round = 0; round < cars_.size(); ++round) {
        bool changed = false;
        for (size_t i = 0; i < cars_.size(); ++i) {
            if (cars_[i].excused || !cars_[i].car || !now[i].standing) continue;
            const engine::Vec3 right = glm::cross(engine::math::kUp, now[i].forward);
            for (size_t k = 0; k < cars_.size(); ++k) {
                if (k == i || !cars_[k].excused) continue;
                const engine::Vec3 d = now[k].position - now[i].position;
                const float along = glm::dot(d, now[i].forward);
                // The excusing car must be ahead, near, in the same lane and heading within 60
                // degrees of the same way, so oncoming traffic excuses nobody.
                if (along > 0 && along <= kQueueGap && std::abs(glm::dot(d, right)) < kQueueSide &&
                    glm::dot(now[i].forward, now[k].forward) > 0.5f) {
                    cars_[i].excused = true;
                    changed = true;
                    break;
                }
            }
        }
        if (!changed) break;
    }
    for (size_t i = 0; i < cars_.size(); ++i) {
        CarRecord& r = cars_[i];
        if (!r.car) continue;
        // Moving or being excused starts the count again from 0, so longestStand is the longest
        // unbroken stand without an excuse: 4 s, a short move and 6 s give 6, not 10.
        r.standing = now[i].standing && !r.excused ? r.standing + dt : 0;
        r.longestStand = std::max(r.longestStand, r.standing);
    }
}

nlohmann::json TrafficWatch::report() const {
    nlohmann::json cars = nlohmann::json::array();
    float distance = 0, longest = 0, lateral = 0, frontSlide = 0;
    int stops = 0, runs = 0, giveWay = 0, offRoad = 0, rolled = 0, slides = 0;
    // A car that is gone keeps its record and still counts here. Distances and counts are summed,
    // while standing time, lateral g and front slide take the worst car; rolled is a flag per car
    // but a number of cars in the totals.
    for (const CarRecord& r : cars_) {
        cars.push_back({{"name", r.name},
                        {"distance", r.distance},
                        {"redLightStops", r.redLightStops},
                        {"redLightRuns", r.redLightRuns},
                        {"giveWayStops", r.giveWayStops},
                        {"longestStand", r.longestStand},
                        {"offRoadFrames", r.offRoadFrames},
                        {"rolled", r.rolled},
                        {"maxLateralG", r.maxLateralG},
                        {"slideFrames", r.slideFrames},
                        {"maxFrontSlide", r.maxFrontSlide}});
        distance += r.distance;
        stops += r.redLightStops;
        runs += r.redLightRuns;
        giveWay += r.giveWayStops;
        slides += r.slideFrames;
        frontSlide = std::max(frontSlide, r.maxFrontSlide);
        longest = std::max(longest, r.longestStand);
        offRoad += r.offRoadFrames;
        rolled += r.rolled ? 1 : 0;
        lateral = std::max(lateral, r.maxLateralG);
    }
    return {{"cars", cars},
            {"count", cars_.size()},
            {"distance", distance},
            {"redLightStops", stops},
            {"redLightRuns", runs},
            {"giveWayStops", giveWay},
            {"longestStand", longest},
            {"offRoadFrames", offRoad},
            {"rolled", rolled},
            {"maxLateralG", lateral},
            {"slideFrames", slides},
            {"maxFrontSlide", frontSlide}};
}

}  // namespace game
