#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/models/CarModel.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "game/vehicles/TrafficCarTemplates.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using game::AIVehicle;
using traffic_test::TrafficScene;

namespace {

// A street one lane wide (centre line x = 0), with the pavement at its edge on one side.
constexpr float kLaneEdge = 1.75f;

// The car ahead's driver lets the throttle go and stands where it is, as a driver waiting for
// something the car behind cannot see (a car crossing in front of it).
void hold(AIVehicle& car) { car.forwardSpeed = 0; }

struct Road {
    TrafficScene ts;
    TrafficScene::Lane lane;
    AIVehicle* ahead = nullptr;
    AIVehicle* car = nullptr;

    // The car ahead on way point `aheadAt`, the car on the first one, in the middle of its lane.
    Road(float pavementSide, int aheadAt) {
        lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 14, 20);
        if (pavementSide > 0)
            ts.addPavement(kLaneEdge, kLaneEdge + 6, -20, 280);
        else
            ts.addPavement(-kLaneEdge - 6, -kLaneEdge, -20, 280);
        ahead = &ts.addCar(lane, aheadAt);
        car = &ts.addCar(lane, 0);
        for (AIVehicle* c : {ahead, car}) {
            c->maxWidthDistance = lane.nodes[0]->widthDistance;
            c->widthDistance = 0;
        }
    }
    // Bumper to bumper, m.
    float gap() const {
        const float length = content::CarModel::dimensions(content::CarBody::Sedan).length;
        return glm::distance(ahead->transform().position(), car->transform().position()) - length;
    }
};

// A car coming up at cruising speed behind a car that stands in its lane (with the kerb on
// either side) brakes in time and stands behind it in its lane, without touching it, without
// swerving round it and without sounding the horn; once the car ahead drives on, it follows.
// It used to keep its throttle and steer round the standing car toward the kerb (the soak's
// car that ended nose to a lamp post).
TEST(TrafficFollow, StandsBehindACarStandingInItsLane) {
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "pavement on the right" : "pavement on the left");
        Road road(side, 4);
        hold(*road.ahead);
        road.ts.run(2);  // the car ahead settles
        const Vec3 rest = road.ahead->transform().position();
        float fastest = 0, nearest = 1e9f, widest = 0;
        bool followed = false;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            road.ts.world().step();
            const AIVehicle& car = *road.car;
            ASSERT_TRUE(road.ts.onStreet(car.transform().position())) << frame;
            ASSERT_FALSE(car.isBlocked()) << frame;
            fastest = std::max(fastest, car.vehicleSpeed);
            nearest = std::min(nearest, road.gap());
            widest = std::max(widest, std::abs(car.transform().position().x));
            followed = followed || car.isFollowing();
        }
        EXPECT_GT(fastest, 15);  // it came at speed
        EXPECT_TRUE(followed);
        EXPECT_LT(road.car->vehicleSpeed, 0.5f);
        EXPECT_GT(nearest, 1);
        EXPECT_LT(road.gap(), 5);  // it closed up behind
        EXPECT_LT(widest, 0.6f);   // in the middle of its lane
        EXPECT_LT(glm::distance(road.ahead->transform().position(), rest), 0.05f);  // never pushed

        road.ahead->forwardSpeed = game::TrafficCarTemplates::kForwardSpeed;
        road.ts.run(10);
        EXPECT_GT(road.car->transform().position().z, rest.z + 20);
        EXPECT_GT(road.gap(), 1);
    }
}

// A car that comes up at cruising speed behind one that moves off from standing when it is
// 7 m behind brakes and keeps a gap behind it, in its lane, instead of running into it (it
// used to, and then stood blocked, sounding the horn).
TEST(TrafficFollow, KeepsAGapBehindACarMovingOff) {
    Road road(1, 4);
    hold(*road.ahead);
    float nearest = 1e9f, widest = 0;
    for (int frame = 0; frame < 60 * 25; ++frame) {
        if (road.gap() < 7) road.ahead->forwardSpeed = game::TrafficCarTemplates::kForwardSpeed;
        road.ts.world().step();
        ASSERT_TRUE(road.ts.onStreet(road.car->transform().position())) << frame;
        ASSERT_FALSE(road.car->isBlocked()) << frame;
        nearest = std::min(nearest, road.gap());
        widest = std::max(widest, std::abs(road.car->transform().position().x));
    }
    EXPECT_GT(road.ahead->transform().position().z, 160);  // both drove on
    EXPECT_GT(nearest, 1);
    EXPECT_LT(widest, 0.6f);
}

// Patience runs out: after standing kFollowPatience s behind a car that does not move, a car
// takes it for a blockage (the horn, then backing off it).
TEST(TrafficFollow, TakesACarThatNeverMovesForABlockage) {
    Road road(1, 2);
    hold(*road.ahead);
    int stoodAt = -1, blockedAt = -1;
    for (int frame = 0; frame < 60 * 40 && blockedAt < 0; ++frame) {
        road.ts.world().step();
        if (stoodAt < 0 && frame > 60 && road.car->vehicleSpeed < AIVehicle::kStuckSpeed) stoodAt = frame;
        if (road.car->isBlocked()) blockedAt = frame;
    }
    ASSERT_GE(stoodAt, 0);
    ASSERT_GE(blockedAt, 0);
    EXPECT_NEAR((blockedAt - stoodAt) / 60.0f, AIVehicle::kFollowPatience, 0.5f);
    EXPECT_TRUE(road.car->horn->isPlaying());
}

}  // namespace
