#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "content/city/TrafficGraph.h"
#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"
#include "game/vehicles/TrafficCarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using content::ContentLayers;
using content::TrafficGraph;
using game::AIVehicle;
using game::TrafficState;
using traffic_test::TrafficScene;

namespace {

constexpr float kLane = 1.75f;  // m from a street's centre line to its lanes' (3.5 m lanes)
constexpr float kEdge = 3.5f;   // m from the junction's centre to its edges (two streets of two lanes)

// The fastest a front tyre of the car slides sideways right now, m/s.
float frontSlide(const AIVehicle& car) {
    float slide = 0;
    for (const game::WheelData& w : car.gameObject().getComponent<game::VehicleControl>()->wheels())
        if (w.maxSteer > 0)
            if (const auto hit = w.collider->groundHit()) slide = std::max(slide, std::abs(hit->sidewaysSlip));
    return slide;
}

// A car arriving northward at a junction laid as the city lays one (lanes 3.5 m wide, two
// streets of two lanes crossing, the arriving one two-way or one-way), turning right,
// going straight on or turning left, with a
// lamp post at every corner as the city puts them (0.8 m inside the pavement's corner,
// props the probes do not see). It slows to the turn's speed before the junction, keeps
// its front tyres gripping, stays clear of the posts, never has to back off and drives on
// into its exit lane; straight on it keeps its speed.
TEST(TrafficTurn, SlowsForTheTurnAndSwingsRoundTheCorner) {
    struct Case {
        const char* name;
        float laneX;    // the arriving lane's
        bool twoWay;    // the arriving street carries traffic both ways
        Vec3 exitStart, exitDirection;
        float turnSpeed;
    };
    const float first = kEdge + TrafficGraph::kExitRun;
    const float noLimit = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"right", kLane, true, {first, 0, -kLane}, {1, 0, 0}, AIVehicle::kTurnSpeed},
        {"straight", kLane, true, {kLane, 0, first}, {0, 0, 1}, noLimit},
        {"left across the oncoming lanes", kLane, true, {-first, 0, kLane}, {-1, 0, 0}, AIVehicle::kTurnSpeed},
        // One-way streets: from the left-hand lane into the nearer and the farther lane
        // of the cross street.
        {"left from a one-way street", -kLane, false, {-first, 0, -kLane}, {-1, 0, 0}, AIVehicle::kTurnSpeed},
        {"left from a one-way street, far lane", -kLane, false, {-first, 0, kLane}, {-1, 0, 0}, AIVehicle::kTurnSpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficScene ts;
        TrafficScene::Lane lane, exit, against, away;
        game::WaysControl *junction = nullptr, *oncoming = nullptr;
        ts.build([&] {
            const float last = kEdge + TrafficGraph::kStopBack;
            lane = ts.addLane({c.laneX, 0, -last - 100}, {0, 0, 1}, 6);
            exit = ts.addLane(c.exitStart, c.exitDirection, 4);
            junction = &ts.addJunction({c.laneX, 0, -kEdge + TrafficGraph::kJunctionEntry}, lane, {&exit});
            if (!c.twoWay) return;
            against = ts.addLane({-kLane, 0, last + 100}, {0, 0, -1}, 6);
            away = ts.addLane({-kLane, 0, -first}, {0, 0, -1}, 4);
            oncoming = &ts.addJunction({-kLane, 0, kEdge - TrafficGraph::kJunctionEntry}, against, {&away});
        });
        if (oncoming != nullptr) ts.groupWithClaim({junction, oncoming});
        std::vector<Vec3> posts;
        for (const float sx : {-1.0f, 1.0f})
            for (const float sz : {-1.0f, 1.0f}) {
                posts.push_back({sx * (kEdge + 0.8f), 0, sz * (kEdge + 0.8f)});
                ts.addBlock(posts.back(), {0.2f, 4, 0.2f}, ContentLayers::kProps);
            }
        AIVehicle& car = ts.addCar(lane, 0);
        EXPECT_EQ(car.turnSpeed({0, 0, 1}, c.exitDirection), c.turnSpeed);
        float entrySpeed = 0, slide = 0, postGap = 1e9f, backOff = 0;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            ts.world().step();
            const Vec3 p = car.transform().position();
            if (std::abs(p.z + kEdge) < 0.2f) entrySpeed = std::max(entrySpeed, car.vehicleSpeed);
            if (std::abs(p.x) < 12 && std::abs(p.z) < 12) slide = std::max(slide, frontSlide(car));
            for (const Vec3& post : posts) postGap = std::min(postGap, glm::distance(Vec3(p.x, 0, p.z), post));
            backOff = std::max(backOff, car.backOffTime());
        }
        if (std::isinf(c.turnSpeed))
            EXPECT_GT(entrySpeed, game::TrafficCarTemplates::kLimitForwardSpeed - 2);
        else
            EXPECT_LT(entrySpeed, c.turnSpeed + 1.5f);
        // Taken at town speed, these turns slid the front tyres 2 to 3.6 m/s sideways.
        EXPECT_LT(slide, 1.6f);
        EXPECT_GT(postGap, 1.5f);  // half a car's width and some
        EXPECT_EQ(backOff, 0);
        EXPECT_EQ(car.currentNode->transform().parent(), &exit.path->transform());
        EXPECT_NE(car.currentNode.get(), &exit.nodes.front()->gameObject());
    }
}

// At a junction on green (lights let both ways of a two-way road go at once), a car
// turning left across the oncoming lanes waits in the junction, before it turns, for an
// oncoming car that goes straight on, and turns behind it; it used to cut across its
// bonnet. It does not wait for an oncoming car still far off. One that turns left across its
// lanes too it waits for only while that car comes down them (it cannot tell yet where it
// goes): once that car is in the junction, turning, the two pass each other. Both drive on
// into their exits.
TEST(TrafficTurn, LeftTurnAcrossTheOncomingLanesWaitsForOncomingCars) {
    struct Case {
        const char* name;
        double oncomingAt;  // s of game time the oncoming car starts
        bool oncomingTurnsLeft;
        bool waits;
    } cases[] = {
        {"oncoming car arriving with it", 3, false, true},
        {"oncoming car far off", 10, false, false},
        {"oncoming car turning left too", 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficScene ts;
        TrafficScene::Lane lane, exit, against, away;
        ts.build([&] {
            const float last = kEdge + TrafficGraph::kStopBack, first = kEdge + TrafficGraph::kExitRun;
            lane = ts.addLane({kLane, 0, -last - 100}, {0, 0, 1}, 6);
            exit = ts.addLane({-first, 0, kLane}, {-1, 0, 0}, 4);
            against = ts.addLane({-kLane, 0, last + 100}, {0, 0, -1}, 6);
            away = c.oncomingTurnsLeft ? ts.addLane({first, 0, -kLane}, {1, 0, 0}, 4)
                                       : ts.addLane({-kLane, 0, -first}, {0, 0, -1}, 4);
            ts.group({&ts.addJunction({kLane, 0, -kEdge + TrafficGraph::kJunctionEntry}, lane, {&exit}),
                      &ts.addJunction({-kLane, 0, kEdge - TrafficGraph::kJunctionEntry}, against, {&away})});
        });
        AIVehicle& car = ts.addCar(lane, 0);
        AIVehicle* oncoming = nullptr;
        bool waited = false;
        float closestTurning = 1e9f;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            if (oncoming == nullptr && frame >= int(c.oncomingAt * 60))
                oncoming = &ts.addCar(against, 0, content::CarBody::Hatchback);
            ts.world().step();
            waited = waited || car.isYielding();
            if (oncoming != nullptr && car.transform().forward().z < 0.85f)  // turned by 30 degrees or more
                closestTurning = std::min(closestTurning,
                                          glm::distance(car.transform().position(), oncoming->transform().position()));
        }
        EXPECT_EQ(waited, c.waits);
        if (!c.oncomingTurnsLeft) {
            EXPECT_GT(closestTurning, 5.0f);  // 2.8 m, side to side, when it cut across
        }
        EXPECT_EQ(car.currentNode->transform().parent(), &exit.path->transform());
        EXPECT_EQ(oncoming->currentNode->transform().parent(), &away.path->transform());
    }
}

// Two cars arriving on green from opposite sides of a junction, both turning left across
// the other's lanes, at the same moment or one a little after the other, on a two-way road
// that goes on beyond the junction or one that ends there (its lanes only turn): each turns
// for its exit lane as a left turn across the oncoming lanes does, and they pass in front of
// each other, right side to right side, both reaching their exits. Where the road ended at
// the junction, they took it for one-way and held their lanes into the junction as on a
// tight turn, met nose to nose in the middle and stood there or backed up and met again,
// never reaching their exits.
TEST(TrafficTurn, OppositeLeftTurnersPassInFrontOfEachOther) {
    struct Case {
        const char* name;
        double secondAt;  // s of game time the second car starts after the first
        bool goesOn;      // the road goes on beyond the junction
    } cases[] = {
        {"at the same moment, road ending", 0, false},
        {"one after the other, road ending", 1.5, false},
        {"at the same moment, road going on", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficScene ts;
        TrafficScene::Lane north, west, south, east, cross, onNorth, onSouth;
        ts.build([&] {
            const float last = kEdge + TrafficGraph::kStopBack, first = kEdge + TrafficGraph::kExitRun;
            north = ts.addLane({kLane, 0, -last - 100}, {0, 0, 1}, 6);
            west = ts.addLane({-first, 0, kLane}, {-1, 0, 0}, 4);
            south = ts.addLane({-kLane, 0, last + 100}, {0, 0, -1}, 6);
            east = ts.addLane({first, 0, -kLane}, {1, 0, 0}, 4);
            std::vector<game::WaysControl*> junction = {
                &ts.addJunction({kLane, 0, -kEdge + TrafficGraph::kJunctionEntry}, north, {&west}),
                &ts.addJunction({-kLane, 0, kEdge - TrafficGraph::kJunctionEntry}, south, {&east})};
            if (c.goesOn) {
                // The cross street's traffic may turn into the road beyond the junction.
                cross = ts.addLane({last + 40, 0, kLane}, {-1, 0, 0}, 3);
                onNorth = ts.addLane({kLane, 0, first}, {0, 0, 1}, 4);
                onSouth = ts.addLane({-kLane, 0, -first}, {0, 0, -1}, 4);
                junction.push_back(
                    &ts.addJunction({kEdge - TrafficGraph::kJunctionEntry, 0, kLane}, cross, {&onNorth, &onSouth}));
            }
            ts.group(junction);
        });
        AIVehicle& first = ts.addCar(north, 0);
        AIVehicle* second = nullptr;
        bool blocked = false;
        float closest = 1e9f, side = 0;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            if (second == nullptr && frame >= int(c.secondAt * 60)) second = &ts.addCar(south, 0);
            ts.world().step();
            if (second == nullptr) continue;
            blocked = blocked || first.isBlocked() || second->isBlocked();
            const Vec3 a = first.transform().position(), b = second->transform().position();
            if (glm::distance(a, b) < closest) {
                closest = glm::distance(a, b);
                // Which side of the first car the second passes on: + for its right.
                side = glm::dot(b - a, first.transform().right());
            }
        }
        EXPECT_FALSE(blocked);
        EXPECT_GT(closest, 4.0f);
        EXPECT_GT(side, 0);
        for (const auto& [car, exit] : {std::pair{&first, &west}, std::pair{second, &east}}) {
            EXPECT_EQ(car->currentNode->transform().parent(), &exit->path->transform());
            EXPECT_NE(car->currentNode.get(), &exit->nodes.front()->gameObject());
        }
    }
}

// A car turning left into a street with parking, where a car stands parked on the strip
// beside the exit lane just past the corner: its probes sweep across the parked car as it
// turns, but it keeps turning into its lane, passes the parked car without touching it and
// never backs up. It used to steer right, against the turn, until its nose was at the
// parked car, then stand there blocked or back up, and never reached its exit.
TEST(TrafficTurn, TurnsPastACarParkedAtTheCorner) {
    struct Case {
        const char* name;
        bool twoWay;    // the arriving street carries traffic both ways (else its left-hand lane is taken)
        float parkedX;  // the parked car's centre, m along the exit street from the junction's centre
    } cases[] = {
        {"left across the oncoming lanes", true, -(kEdge + 3)},
        {"left across the oncoming lanes, parked further in", true, -(kEdge + 6)},
        {"left from a one-way street", false, -(kEdge + 3)},
    };
    // The exit street's parking strip (2.5 m) and pavement on its right, toward +z.
    const float strip = kEdge, kerb = kEdge + 2.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficScene ts;
        TrafficScene::Lane lane, exit;
        const float laneX = c.twoWay ? kLane : -kLane;
        ts.build([&] {
            const float last = kEdge + TrafficGraph::kStopBack, first = kEdge + TrafficGraph::kExitRun;
            lane = ts.addLane({laneX, 0, -last - 100}, {0, 0, 1}, 6);
            exit = ts.addLane({-first, 0, kLane}, {-1, 0, 0}, 4);
            ts.addJunction({laneX, 0, -kEdge + TrafficGraph::kJunctionEntry}, lane, {&exit});
        });
        ts.addPavement(-120, -kEdge, kerb, kerb + 6);
        AIVehicle& parked = ts.addParkedCar({c.parkedX, 0, strip + 1.25f}, {-1, 0, 0});
        AIVehicle& car = ts.addCar(lane, 0);
        ts.run(1);  // the parked car settles on its wheels
        const Vec3 rest = parked.transform().position();
        bool backedUp = false;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            ts.world().step();
            ASSERT_TRUE(ts.onStreet(car.transform().position())) << frame;
            backedUp = backedUp || car.isBlocked() || car.backOffTime() > 0;
        }
        EXPECT_FALSE(backedUp);
        EXPECT_LT(glm::distance(parked.transform().position(), rest), 0.05f);
        EXPECT_EQ(car.currentNode->transform().parent(), &exit.path->transform());
        EXPECT_NE(car.currentNode.get(), &exit.nodes.front()->gameObject());
    }
}

// A car held on the throttle by something its probes do not see (a post of the props
// layer square ahead in its lane) backs off, steering mirrored, and tries again.
TEST(TrafficTurn, BacksOffWhatTheProbesDoNotSee) {
    TrafficScene ts;
    TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 8, 20);
    ts.addBlock({0, 0, 30}, {3, 2, 0.5f}, ContentLayers::kProps);
    AIVehicle& car = ts.addCar(lane, 0);
    float nearest = 1e9f, afterBackOff = 0;
    bool backedOff = false, reversed = false;
    for (int frame = 0; frame < 60 * 12; ++frame) {
        ts.world().step();
        const float z = car.transform().position().z;
        EXPECT_FALSE(car.isBlocked()) << frame;
        if (car.backOffTime() > 0) {
            backedOff = true;
            reversed = reversed || car.AIAccel < 0;
            afterBackOff = z;
        } else if (!backedOff) {
            nearest = z;
        }
    }
    EXPECT_TRUE(backedOff);
    EXPECT_TRUE(reversed);
    EXPECT_LT(afterBackOff, nearest - 0.5f);  // it moved back
}

// Cars arriving one after another at a red light queue in their lane: the first stops at
// the last way point, each next one behind the one before (also behind one that only
// queues), braking every wheel from cruising speed (a negative throttle) so that none
// spins, and none swerves round the queue or starts a blockage reaction.
TEST(TrafficTurn, CarsQueueInLaneBehindARedLight) {
    TrafficScene ts;
    TrafficScene::Lane lane, exit;
    ts.build([&] {
        lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 12, 20);
        exit = ts.addLane({0, 0, 260}, {0, 0, 1}, 4, 20);
        ts.addJunction({0, 0, 233}, lane, {&exit});
    });
    lane.nodes.back()->trafficMode = TrafficState::Stop;
    std::vector<AIVehicle*> cars;
    float footBraked = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        // A new car every 8 s at the lane's start, while there is room.
        if (frame % (60 * 8) == 0 && cars.size() < 4) cars.push_back(&ts.addCar(lane, 0));
        ts.world().step();
        for (const AIVehicle* c : cars) {
            EXPECT_FALSE(c->isBlocked()) << frame;
            EXPECT_LT(std::abs(c->transform().position().x), 1.5f) << frame;
            EXPECT_GT(c->transform().forward().z, 0.97f) << frame;
            if (c->AIAccel < 0 && c->vehicleSpeed > AIVehicle::kFootBrakeSpeed) footBraked += 1;
        }
    }
    ASSERT_EQ(cars.size(), 4u);
    EXPECT_TRUE(cars[0]->trafficStop);
    for (size_t i = 1; i < cars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cars[i]->isQueued());
        EXPECT_LT(cars[i]->vehicleSpeed, 0.5f);
        const float gap = cars[i - 1]->transform().position().z - cars[i]->transform().position().z;
        EXPECT_GT(gap, 4.5f);  // a car's length and a little
        EXPECT_LT(gap, 15.0f);
    }
    EXPECT_GT(footBraked, 0);
}

}  // namespace
