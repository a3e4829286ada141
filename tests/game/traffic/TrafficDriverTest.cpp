#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/city/TrafficGraph.h"
#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"
#include "game/vehicles/TrafficCarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using content::CarBody;
using content::ContentLayers;
using game::AIVehicle;
using game::Node;
using game::TrafficState;
using traffic_test::TrafficScene;

namespace {

// Every body of the traffic car: driven by the traffic driver, its colliders tagged and
// layered as vehicles, its probe origin in front of every collider of its own, and probes
// that see vehicles, people and buildings but not the road, the props or the triggers. Driving a straight
// lane alone, no probe ever sees the car itself (it would brake or lose throttle).
TEST(TrafficCar, TemplateDrivesItsLaneAloneWithoutSeeingItself) {
    for (const CarBody body : {CarBody::Hatchback, CarBody::Sedan, CarBody::Van}) {
        SCOPED_TRACE(game::TrafficCarTemplates::templateName(body));
        TrafficScene ts;
        TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 8, 20);
        AIVehicle& car = ts.addCar(lane, 0, body);
        ts.run(0.1);
        EXPECT_EQ(car.vehicleStatus, game::VehicleStatus::AI);
        EXPECT_TRUE(car.AIActive);
        EXPECT_TRUE(car.oneWay);  // started on an "OnWay" lane
        EXPECT_NE(car.gameObject().getComponent<game::VehicleControl>(), nullptr);

        const float probeZ = car.transform().inverseTransformPoint(car.raycastPoint->position()).z;
        int solid = 0;
        for (const Collider* c : car.gameObject().getComponentsInChildren<Collider>()) {
            if (c->isTrigger() || !c->enabled()) continue;
            ++solid;
            EXPECT_EQ(c->gameObject().tag(), "Vehicle") << c->gameObject().name();
            EXPECT_EQ(c->gameObject().layer(), ContentLayers::kVehicle) << c->gameObject().name();
            const Bounds b = c->bounds();
            EXPECT_GT(probeZ, car.transform().inverseTransformPoint(b.max).z) << c->gameObject().name();
        }
        EXPECT_GT(solid, 0);
        const uint32_t seen = car.layerMask;
        EXPECT_TRUE(seen & (1u << ContentLayers::kVehicle));
        EXPECT_TRUE(seen & (1u << ContentLayers::kHuman));
        EXPECT_TRUE(seen & (1u << ContentLayers::kBuildings));
        EXPECT_FALSE(seen & (1u << ContentLayers::kProps));
        EXPECT_FALSE(seen & (1u << ContentLayers::kTrigger));
        EXPECT_FALSE(seen & (1u << ContentLayers::kGround));

        float worstSide = 0;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            ts.world().step();
            ASSERT_FALSE(car.AIBrake) << "frame " << frame;
            ASSERT_FALSE(car.isBlocked()) << "frame " << frame;
            ASSERT_EQ(car.throttle(), car.forwardSpeed) << "frame " << frame;
            worstSide = std::max(worstSide, std::abs(car.transform().position().x));
        }
        // Well along the lane, and within its width.
        EXPECT_GT(car.transform().position().z, 60);
        EXPECT_LT(worstSide, 0.875f + 0.3f);
        EXPECT_GT(car.AIAccel, 0);
    }
}

// A node for the lane-offset draw, on an object of its own.
Node& wayPoint(TrafficScene& ts, float width, const std::string& name = "1") {
    Node& n = ts.world().create(name).addComponent<Node>();
    n.widthDistance = width;
    return n;
}

TEST(TrafficDriver, LaneOffsetIsDrawnFromTheWidthAndTheMode) {
    struct Case {
        bool oneWay;
        float width, low, high;
    } cases[] = {
        {false, 5, 3, 5},   // two-way: from 3 to the width
        {false, 2, 3, 3},   // a narrow two-way lane still keeps 3 off its line
        {false, 30, 3, 20}, // the width counts up to 20
        {true, 5, -5, 5},   // one-way: across the whole width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oneWay ? "one-way" : "two-way") + " width " + std::to_string(c.width));
        TrafficScene ts;
        AIVehicle& ai = ts.addDriver();
        Node& n = wayPoint(ts, c.width);
        ai.oneWay = c.oneWay;
        float lowest = 1e9f, highest = -1e9f;
        for (int draw = 0; draw < 400; ++draw) {
            ai.maxWidthDistance = -1;  // as after an exit draw: the next call draws
            ai.widthDistanceRefrash(&n);
            lowest = std::min(lowest, ai.widthDistance);
            highest = std::max(highest, ai.widthDistance);
        }
        EXPECT_GE(lowest, c.low);
        EXPECT_LE(highest, c.high);
        // Uniform over the range: both ends are nearly reached.
        EXPECT_LT(lowest, c.low + (c.high - c.low) * 0.05f + 1e-6f);
        EXPECT_GT(highest, c.high - (c.high - c.low) * 0.05f - 1e-6f);
        EXPECT_EQ(ai.minWidthDistance, c.oneWay ? 0 : 3);
        // Kept while the width stays the same; a missing way point changes nothing.
        const float kept = ai.widthDistance;
        for (int again = 0; again < 5; ++again) ai.widthDistanceRefrash(&n);
        ai.widthDistanceRefrash(nullptr);
        EXPECT_EQ(ai.widthDistance, kept);
    }
}

TEST(TrafficDriver, StartSetsOneWayOnlyOnAnOnWayStart) {
    for (const char* mode : {"OnWay", "OneWay", "TwoWay"}) {
        SCOPED_TRACE(mode);
        TrafficScene ts;
        TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 3, 20, 1, mode);
        AIVehicle& ai = ts.build([&]() -> AIVehicle& {
            AIVehicle& d = ts.addDriver();
            d.currentNode = lane.nodes[0]->gameObject();
            return d;
        });
        ts.world().step();
        EXPECT_EQ(ai.oneWay, std::string(mode) == "OnWay");
    }
}

// A driver standing at a junction object whose ways are laid out by the test: way k is a
// way point named `names[k - 1]` (empty: unset), way `arriving` is the one it came by.
struct ExitDraw {
    TrafficScene ts;
    game::WaysControl* junction = nullptr;
    AIVehicle* ai = nullptr;

    ExitDraw(const std::vector<std::string>& names, int arriving, int ways) {
        ts.build([&] {
            GameObject& j = ts.world().create("Way-1");
            junction = &j.addComponent<game::WaysControl>();
            junction->ways = ways;
            junction->way2Mode = 1;
            Ref<GameObject>* slots[] = {&junction->way1, &junction->way2, &junction->way3, &junction->way4};
            for (size_t k = 0; k < names.size(); ++k) {
                if (names[k].empty()) continue;
                GameObject& w = ts.world().create(names[k]);
                w.transform().setPosition({float(k) * 10, 0, 20});
                Node& n = w.addComponent<Node>();
                n.nextNode = ts.world().create("after").addComponent<Node>().gameObject();
                *slots[k] = w;
            }
            ai = &ts.addDriver();
            ai->currentNode = j;
            ai->nextNode = j;
            if (arriving > 0) ai->lastNode = junction->way(arriving);
            arrivedBy = ai->lastNode.get();
        });
    }
    GameObject* arrivedBy = nullptr;
    // Draws again, as at the next junction.
    int draw() {
        ai->currentNode = arrivedBy;
        ai->nextNode = arrivedBy;
        ts.world().step();  // back on the arriving way point: the junction may be drawn again
        ai->currentNode = junction->gameObject();
        ai->nextNode = junction->gameObject();
        ts.world().step();
        return ai->way();
    }
};

TEST(TrafficDriver, ExitNamedOneGoesForwardAndAnyOtherNumberBackward) {
    struct Case {
        const char* name;
        game::WayMove move;
    } cases[] = {{"1", game::WayMove::Right}, {"12", game::WayMove::Left}, {"2", game::WayMove::Left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExitDraw d({"9", c.name}, 1, 2);
        d.ts.world().step();
        EXPECT_EQ(d.ai->way(), 2);
        EXPECT_EQ(d.ai->nextNode.get(), d.junction->way(2));
        EXPECT_EQ(d.ai->wayMove, c.move);
        EXPECT_EQ(d.ai->myStatue, "PreviousPoint");  // the exit's side marker
        EXPECT_FALSE(d.ai->oneWay);                   // way 2 has mode number 1
    }
}

TEST(TrafficDriver, ExitDrawNeverTakesTheArrivingOrAnUnsetWay) {
    struct Case {
        std::vector<std::string> names;
        int arriving, ways;
        std::set<int> drawn;
    } cases[] = {
        {{"1", "1", "1"}, 2, 3, {1, 3}},        // the arriving way is never drawn
        {{"1", "", "1", "1"}, 1, 4, {3, 4}},    // nor an unset one
        {{"1", "1", "1", "1"}, 1, 9, {2, 3, 4}}, // ways counts up to four
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        ExitDraw d(c.names, c.arriving, c.ways);
        std::set<int> drawn;
        for (int i = 0; i < 60; ++i) drawn.insert(d.draw());
        EXPECT_EQ(drawn, c.drawn);
    }
}

// Every way is the arriving one or unset: the driver turns back on the arriving way at
// once (logged once) instead of drawing for ever.
TEST(TrafficDriver, JunctionWithNoOtherWayTurnsBack) {
    for (const int ways : {1, 3}) {
        SCOPED_TRACE(ways);
        Log::resetOnce();
        LogCapture log;
        ExitDraw d({"4", "", ""}, 1, ways);
        d.ts.world().step();
        EXPECT_EQ(d.ai->nextNode.get(), d.junction->way(1));
        EXPECT_EQ(d.ai->wayMove, game::WayMove::Left);
        EXPECT_EQ(d.ai->myStatue, "NextPoint");
        d.draw();
        EXPECT_EQ(log.count("no way out but the arriving one"), 1);
    }
}

TEST(TrafficDriver, CentreMoveKeepsHeadingForTheWayPointReached) {
    TrafficScene ts;
    TrafficScene::Lane lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 3, 20);
    AIVehicle& ai = ts.build([&]() -> AIVehicle& {
        AIVehicle& d = ts.addDriver({0, 0.5f, 0});
        d.currentNode = lane.nodes[0]->gameObject();
        d.nextNode = lane.nodes[1]->gameObject();
        d.wayMove = game::WayMove::Center;
        return d;
    });
    ts.world().step();
    EXPECT_EQ(ai.nextNode.get(), &lane.nodes[1]->gameObject());
    ai.transform().setPosition({0, 0.5f, 19});  // reaches way point 2
    ts.world().step(3);
    EXPECT_EQ(ai.currentNode.get(), &lane.nodes[1]->gameObject());
    EXPECT_EQ(ai.nextNode.get(), &lane.nodes[1]->gameObject());
}

TEST(TrafficDriver, BrakesWithinFiveOfThePlayer) {
    struct Case {
        float gap;
        bool brake;
    } cases[] = {{4.9f, true}, {5.1f, false}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        TrafficScene ts;
        AIVehicle& ai = ts.addDriver();
        ts.player().transform().setPosition(Vec3(c.gap, 0.5f, 0));
        ts.world().step(2);
        EXPECT_EQ(ai.AIBrake, c.brake);
        EXPECT_FLOAT_EQ(ai.AIAccel, c.brake ? 0 : 20.0f / 50);
    }
}

TEST(TrafficDriver, PlayerDrivenVehicleLeavesItsCommandsAlone) {
    TrafficScene ts;
    AIVehicle& ai = ts.build([&]() -> AIVehicle& {
        AIVehicle& d = ts.addDriver();
        d.vehicleStatus = game::VehicleStatus::Player;
        d.AIAccel = 0.7f;
        d.AISteer = -0.3f;
        d.AIBrake = true;
        return d;
    });
    ts.player().transform().setPosition({0, 0.5f, 30});
    ts.world().step(10);
    EXPECT_FALSE(ai.AIActive);
    EXPECT_FLOAT_EQ(ai.AIAccel, 0.7f);
    EXPECT_FLOAT_EQ(ai.AISteer, -0.3f);
    EXPECT_TRUE(ai.AIBrake);
}

// A traffic car cruising up a long lane to a junction object as far past its last way
// point as the city lays them: yellow and red stop it before the junction object, braking
// every frame while it waits; green lets it go on into the exit lane.
TEST(TrafficDriver, StopsAtTheLastWayPointOnRedAndYellowAndGoesOnGreen) {
    for (const TrafficState light : {TrafficState::Stop, TrafficState::Wait, TrafficState::Go}) {
        SCOPED_TRACE(int(light));
        TrafficScene ts;
        TrafficScene::Lane lane, exit;
        game::WaysControl* junction = nullptr;
        ts.build([&] {
            const float gap = content::TrafficGraph::kStopBack + content::TrafficGraph::kJunctionEntry;
            lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 12, 20);
            exit = ts.addLane({0, 0, 220 + gap + content::TrafficGraph::kExitRun}, {0, 0, 1}, 4, 20);
            junction = &ts.addJunction({0, 0, 220 + gap}, lane, {&exit});
        });
        Node& last = *lane.nodes.back();
        last.trafficMode = light;
        AIVehicle& car = ts.addCar(lane, 0);
        bool braked = false;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            ts.world().step();
            braked = braked || car.AIBrake;
            if (car.currentNode.get() == &last.gameObject() && light != TrafficState::Go) {
                EXPECT_TRUE(car.trafficStop) << frame;
                EXPECT_TRUE(car.AIBrake) << frame;
            }
        }
        if (light == TrafficState::Go) {
            EXPECT_FALSE(braked);
            EXPECT_EQ(car.currentNode->transform().parent(), &exit.path->transform());
            continue;
        }
        EXPECT_EQ(car.currentNode.get(), &last.gameObject());
        EXPECT_LT(car.vehicleSpeed, 0.5f);
        EXPECT_GT(glm::distance(car.raycastPoint->position(), junction->transform().position()), car.nextNodeDistance);
        // The throttle is released while the light holds the car.
        EXPECT_EQ(car.AIAccel, 0);
        last.trafficMode = TrafficState::Go;
        ts.run(8);
        EXPECT_FALSE(car.trafficStop);
        EXPECT_EQ(car.currentNode->transform().parent(), &exit.path->transform());
    }
}

// A car knocked off its line beside the junction object it drives for, moving slowly past
// it with the object inside its turning circle (3 to 5 m to its left), takes the object
// for reached once it has passed it and drives on into its exit. It used to circle round
// the object at full lock for good, never coming within its reach of it.
TEST(TrafficDriver, DrivesOnPastAWayPointItMissedBeside) {
    for (const float beside : {3.0f, 4.0f, 5.0f}) {
        SCOPED_TRACE(beside);
        TrafficScene ts;
        TrafficScene::Lane lane, exit;
        ts.build([&] {
            lane = ts.addLane({0, 0, 0}, {0, 0, 1}, 3, 20);
            exit = ts.addLane({-20, 0, 50}, {-1, 0, 0}, 3, 20);
            ts.addJunction({0, 0, 50}, lane, {&exit});
        });
        lane.nodes.back()->trafficMode = TrafficState::Go;
        AIVehicle& car = ts.addCar(lane, 2);
        car.transform().setPositionAndRotation({beside, 0, 50}, math::lookRotation({0, 0, 1}));
        car.maxWidthDistance = lane.nodes[0]->widthDistance;
        car.widthDistance = 0;
        car.lastNode = lane.nodes.back()->gameObject();
        ts.world().step();
        car.gameObject().getComponent<RigidBody>()->setVelocity({0, 0, 2});
        ts.run(30);
        EXPECT_EQ(car.currentNode->transform().parent(), &exit.path->transform());
        EXPECT_LT(car.transform().position().x, -60);  // past the exit lane's last way point
    }
}

}  // namespace
