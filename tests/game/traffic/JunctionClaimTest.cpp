#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/city/TrafficGraph.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/JunctionClaim.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using content::TrafficGraph;
using game::AIVehicle;
using game::JunctionClaim;
using traffic_test::TrafficScene;

namespace {

// A claim on its own object and three drivers, made in order (so their ids rise).
struct ClaimScene {
    TrafficScene ts;
    JunctionClaim* claim = nullptr;
    std::vector<AIVehicle*> cars;
    ClaimScene() {
        claim = &ts.world().create("Junction").addComponent<JunctionClaim>();
        for (int i = 0; i < 3; ++i) cars.push_back(&ts.addDriver({float(i) * 10, 0.5f, 0}));
        ts.world().step();
    }
};

// One car at a time: the first to ask goes, the others wait in the order they asked, and
// cars that ask in the same frame go by their object's id, not by the order of the calls.
TEST(JunctionClaim, FirstComeFirstServedThenByCarId) {
    ClaimScene s;
    AIVehicle &a = *s.cars[0], &b = *s.cars[1], &c = *s.cars[2];
    EXPECT_TRUE(s.claim->request(a));
    EXPECT_TRUE(s.claim->request(a));  // asking again keeps the junction
    s.ts.world().step();
    EXPECT_FALSE(s.claim->request(c));
    EXPECT_FALSE(s.claim->request(b));
    EXPECT_EQ(s.claim->holder(), &a);
    EXPECT_EQ(s.claim->waiting(), 3);

    s.claim->release(a);
    EXPECT_FALSE(s.claim->request(c));  // b has the lower id
    EXPECT_TRUE(s.claim->request(b));
    s.claim->release(b);
    EXPECT_TRUE(s.claim->request(c));
    s.claim->release(c);
    EXPECT_EQ(s.claim->holder(), nullptr);
    EXPECT_EQ(s.claim->waiting(), 0);
}

// No claim locks a junction: a car that holds it too long lets the next one go (and
// keeps its own way through); a car that is gone is dropped from the line at once.
TEST(JunctionClaim, ATimedOutOrRemovedHolderLetsTheNextGo) {
    ClaimScene s;
    AIVehicle &a = *s.cars[0], &b = *s.cars[1], &c = *s.cars[2];
    ASSERT_TRUE(s.claim->request(a));
    s.ts.world().step();
    EXPECT_FALSE(s.claim->request(b));
    EXPECT_FALSE(s.claim->request(c));
    s.ts.run(JunctionClaim::kTimeout - 0.5);
    EXPECT_FALSE(s.claim->request(b));
    s.ts.run(1);
    EXPECT_TRUE(s.claim->request(b));
    EXPECT_TRUE(s.claim->request(a));
    EXPECT_FALSE(s.claim->request(c));

    s.ts.scene().destroy(b.gameObject());
    s.ts.world().step();
    EXPECT_TRUE(s.claim->request(c));
    EXPECT_EQ(s.claim->holder(), &c);
}

// Two cars bound to meet in the middle of a crossing without lights, as the city lays
// one out (lanes 3.5 m wide, stop lines 3.5 m from the centre): with the junction's claim
// one waits at its last way point until the other has crossed, and both go on; without it
// they collide.
TEST(JunctionClaim, CrossingCarsTakeTheJunctionInTurn) {
    for (const bool claimed : {true, false}) {
        SCOPED_TRACE(claimed ? "claimed" : "no claim");
        TrafficScene ts;
        constexpr float kLane = 1.75f, kEdge = 3.5f;
        const float last = kEdge + TrafficGraph::kStopBack, first = kEdge + TrafficGraph::kExitRun;
        TrafficScene::Lane north, east, northOut, eastOut;
        game::WaysControl *fromSouth = nullptr, *fromWest = nullptr;
        ts.build([&] {
            north = ts.addLane({kLane, 0, -last - 100}, {0, 0, 1}, 6);
            east = ts.addLane({-last - 100, 0, -kLane}, {1, 0, 0}, 6);
            northOut = ts.addLane({kLane, 0, first}, {0, 0, 1}, 4);
            eastOut = ts.addLane({first, 0, -kLane}, {1, 0, 0}, 4);
            fromSouth = &ts.addJunction({kLane, 0, -kEdge + TrafficGraph::kJunctionEntry}, north, {&northOut});
            fromWest = &ts.addJunction({-kEdge + TrafficGraph::kJunctionEntry, 0, -kLane}, east, {&eastOut});
        });
        if (claimed) ts.groupWithClaim({fromSouth, fromWest});
        AIVehicle& a = ts.addCar(north, 0);
        AIVehicle& b = ts.addCar(east, 0, content::CarBody::Hatchback);
        float closest = 1e9f;
        bool aYielded = false, bYielded = false;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            ts.world().step();
            closest = std::min(closest, glm::distance(a.transform().position(), b.transform().position()));
            aYielded = aYielded || a.isYielding();
            bYielded = bYielded || b.isYielding();
        }
        if (!claimed) {
            EXPECT_LT(closest, 3.0f);
            continue;
        }
        EXPECT_GT(closest, 6.0f);
        EXPECT_NE(aYielded, bYielded);  // exactly one waited
        EXPECT_EQ(a.currentNode->transform().parent(), &northOut.path->transform());
        EXPECT_EQ(b.currentNode->transform().parent(), &eastOut.path->transform());
        EXPECT_EQ(JunctionClaim::of(*fromSouth)->waiting(), 0);  // both gave it back
    }
}

}  // namespace
