#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using content::ContentLayers;
using game::AIVehicle;
using traffic_test::TrafficScene;

namespace {

// The city's street with parking, from the traffic's lane outward: the lane 3.5 m wide
// (its centre line at x = 0, way points 0.875 m wide), the parking strip 2.5 m wide along
// it, then the pavement.
constexpr float kLaneEdge = 1.75f;
constexpr float kParked = kLaneEdge + 1.25f;  // the parked cars' centre line
constexpr float kKerbLine = kLaneEdge + 2.5f;

// A traffic car driving up its lane past three parked cars on the parking strip beside it
// (on either side, the car's lane offset toward them, in the middle of the lane or away
// from them): it slows for them but keeps its lane, never mounts the kerb behind them,
// never touches them and drives on. It used to swerve round them out of its lane.
TEST(TrafficKerb, PassesParkedCarsInItsLane) {
    struct Case {
        const char* name;
        float side;    // +1: the parked cars and the kerb on the right, -1 on the left
        float offset;  // the car's lane offset toward the parked cars, m
    } cases[] = {
        {"right, toward them", 1, 0.875f}, {"right, centred", 1, 0},   {"right, away", 1, -0.875f},
        {"left, toward them", -1, 0.875f}, {"left, centred", -1, 0},    {"left, away", -1, -0.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficScene ts;
        TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 12, 20);
        if (c.side > 0)
            ts.addPavement(kKerbLine, kKerbLine + 6, -20, 240);
        else
            ts.addPavement(-kKerbLine - 6, -kKerbLine, -20, 240);
        std::vector<AIVehicle*> parked;
        for (const float z : {60.0f, 66.5f, 73.0f}) parked.push_back(&ts.addParkedCar({c.side * kParked, 0, z}, {0, 0, 1}));
        AIVehicle& car = ts.addCar(lane, 0);
        // The lane offset as drawn at the first way point (a one-way lane's range is its width).
        car.maxWidthDistance = lane.nodes[0]->widthDistance;
        car.widthDistance = c.side * c.offset;
        ts.run(3);  // the parked cars settle on their wheels
        std::vector<Vec3> rest;
        for (const AIVehicle* p : parked) rest.push_back(p->transform().position());

        float worstSide = 0, nearestKerb = 1e9f, slowest = 1e9f;
        for (int frame = 0; frame < 60 * 20; ++frame) {
            ts.world().step();
            const Vec3 p = car.transform().position();
            ASSERT_TRUE(ts.onStreet(p)) << frame;
            ASSERT_FALSE(car.isBlocked()) << frame;
            worstSide = std::max(worstSide, std::abs(p.x));
            for (const Collider* body : car.gameObject().getComponentsInChildren<Collider>())
                if (!body->isTrigger() && body->enabled()) {
                    const Bounds b = body->bounds();
                    nearestKerb = std::min(nearestKerb, c.side > 0 ? kKerbLine - b.max.x : b.min.x + kKerbLine);
                }
            if (p.z > 50 && p.z < 75) slowest = std::min(slowest, car.vehicleSpeed);
        }
        EXPECT_GT(car.transform().position().z, 110);  // well past them
        EXPECT_LT(worstSide, kLaneEdge);               // its centre never left its lane
        EXPECT_GT(nearestKerb, 0.3f);                  // and its body kept off the kerb
        EXPECT_GT(slowest, 5.0f);                      // it slowed at most: no stop, no back-up
        for (size_t i = 0; i < parked.size(); ++i)
            EXPECT_LT(glm::distance(parked[i]->transform().position(), rest[i]), 0.05f) << "parked car " << i;
    }
}

// A car parked (or knocked) into the lane ahead of a car at cruising speed, on a street
// without parking, the pavement at the lane's edge: the car brakes for it as for any car
// standing in its path and stands behind it in its lane, without touching it. It used to
// keep its speed and swerve round it to the right, over the kerb, or into it.
TEST(TrafficKerb, StandsBehindACarParkedInItsLane) {
    for (const float parkedX : {0.0f, 0.5f, -0.5f}) {
        SCOPED_TRACE(parkedX);
        TrafficScene ts;
        TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 12, 20);
        ts.addPavement(kLaneEdge, kLaneEdge + 6, -20, 240);
        AIVehicle& parked = ts.addParkedCar({parkedX, 0, 80}, {0, 0, 1});
        AIVehicle& car = ts.addCar(lane, 0);
        car.maxWidthDistance = lane.nodes[0]->widthDistance;
        car.widthDistance = 0;
        ts.run(1);  // the parked car settles on its wheels
        const Vec3 rest = parked.transform().position();
        float fastest = 0;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            ts.world().step();
            ASSERT_TRUE(ts.onStreet(car.transform().position())) << frame;
            ASSERT_FALSE(car.isBlocked()) << frame;
            fastest = std::max(fastest, car.vehicleSpeed);
        }
        EXPECT_GT(fastest, 15);  // it came at speed
        EXPECT_LT(car.vehicleSpeed, 0.5f);
        EXPECT_LT(glm::distance(parked.transform().position(), rest), 0.05f);  // never touched
        EXPECT_LT(std::abs(car.transform().position().x), 1);                  // in its lane
    }
}

// A car held by a wall across its street backs up no faster than walking pace, whether its
// probes see the wall (the blockage reaction backs it out) or not (it backs off): it used to
// race backward at up to 15 m/s, across whatever kerb lay behind it.
TEST(TrafficKerb, BacksUpAtWalkingPace) {
    for (const int layer : {int(ContentLayers::kBuildings), int(ContentLayers::kProps)}) {
        SCOPED_TRACE(layer == ContentLayers::kProps ? "unseen wall" : "seen wall");
        TrafficScene ts;
        TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 8, 20);
        ts.addBlock({0, 0, 30}, {40, 2, 0.5f}, layer);
        AIVehicle& car = ts.addCar(lane, 0);
        float fastest = 0, nearest = 0, farthestBack = 1e9f;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            ts.world().step();
            const float z = car.transform().position().z;
            nearest = std::max(nearest, z);
            if (car.reverseTime() == AIVehicle::kReverseTime || car.backOffTime() > 0) {
                fastest = std::max(fastest, car.vehicleSpeed);
                farthestBack = std::min(farthestBack, z);
            }
        }
        EXPECT_LT(farthestBack, nearest - 0.5f);  // it did back up
        EXPECT_LT(fastest, AIVehicle::kBackUpSpeed * 1.5f);  // the throttle let go above it
        EXPECT_LT(nearest, 30);  // and never got through
    }
}

}  // namespace
