/*
 * Parses the default city, generates its layout, builds the scene from it, and then compares the
 * traffic objects in the scene with the layout they came from. Lanes, junctions and lamp posts are
 * matched by index: path i belongs to lane i, and the children of junction j are its arriving
 * lanes' controls. The checks follow the links a vehicle would use, from way point to way point,
 * into a junction control and out onto another lane. Most tests share one city that is never
 * stepped, so they must only read it. The two tests that run a frame or the editor passes build
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityMap.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "content/city/TrafficGraph.h"
#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "game/traffic/Node.h"
#include "game/traffic/SortPaths.h"
#include "game/traffic/SortWays.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/VehiclePath.h"
#include "game/traffic/WaysControl.h"
#include "tests/fixtures/TestWorld.h"

using namespace content;
using engine::GameObject;
using engine::Vec3;
using game::Node;
using game::WaysControl;

namespace {

// The demo city built once, before any frame: creation has run, start has not.
struct DemoCity {
    // The world must stay the first member: members are initialised in order of declaration, and
    // the physics reference below is taken from it.
    testing_support::TestWorld tw;
    // Added during member initialisation, so the physics system already exists when the
    // constructor body builds the city's colliders.
    engine::PhysicsSystem& physics = tw.world().addSystem<engine::PhysicsSystem>();
    CityData data;
    std::shared_ptr<const CityLayout> layout;
    CityMap* map = nullptr;

    DemoCity() {
        CityError error;
        data = *CityParser::parse(defaultCityText(), kDefaultCityName, error);
        auto generated = CityLayout::generate(data, error);
        layout = std::make_shared<const CityLayout>(std::move(*generated));
        map = CityBuilder::build(tw.scene(), layout).getComponent<CityMap>();
        // No frame has run, so the collider positions are pushed to physics by hand. The raycasts
        // in the ground test rely on this.
        physics.syncTransforms();
    }
    // The way points are taken in child order, which is the order the tests expect along the lane.
    // A child without a Node gives a null entry, so the first test checks each one before use.
    std::vector<Node*> nodes(size_t lane) const {
        std::vector<Node*> out;
        for (engine::Transform* t : map->paths[lane]->transform().children()) out.push_back(t->gameObject().getComponent<Node>());
        return out;
    }
    std::vector<WaysControl*> junctionsOf(size_t junction) const {
        std::vector<WaysControl*> out;
        for (engine::Transform* t : map->junctions[junction]->transform().children())
            out.push_back(t->gameObject().getComponent<WaysControl>());
        return out;
    }
};

// Built on the first call and kept until the program ends, which spares each test the cost of
// generating a city. A test that changes it would affect the ones after it.
DemoCity& demo() {
    static DemoCity city;
    return city;
}

// Drops the height, so that lengths and dot products are measured on the ground plane although way
// points float above it.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

TEST(TrafficGraph, EveryLaneIsAPathOfNumberedWayPointsAlongItsCentreLine) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    ASSERT_EQ(city.map->paths.size(), c.lanes.size());
    for (size_t li = 0; li < c.lanes.size(); ++li) {
        SCOPED_TRACE("lane " + std::to_string(li));
        const Lane& lane = c.lanes[li];
        const std::vector<Node*> nodes = city.nodes(li);
        // With two or more points the first and last are different nodes, which the direction
        // checks in other tests need.
        ASSERT_GE(nodes.size(), 2u);
        // Names count from 1 and indices from 0: lane 0 is "Path-1".
        EXPECT_EQ(city.map->paths[li]->gameObject().name(), "Path-" + std::to_string(li + 1));
        for (size_t k = 0; k < nodes.size(); ++k) {
            ASSERT_NE(nodes[k], nullptr);
            const GameObject& o = nodes[k]->gameObject();
            EXPECT_EQ(o.name(), std::to_string(k + 1));
            EXPECT_EQ(nodes[k]->parentPath, city.map->paths[li]->gameObject().name());
            EXPECT_EQ(nodes[k]->firistNode, k == 0);
            EXPECT_EQ(nodes[k]->lastNode, k + 1 == nodes.size());
            EXPECT_FLOAT_EQ(nodes[k]->widthDistance, lane.width * TrafficGraph::kLaneReach);
            // On the centre line, in the direction of travel, no more than the spacing apart.
            const Vec3 p = o.transform().position();
            const Vec3 along = flat(p - lane.start);
            // Taking away the part of the offset that runs along the lane leaves the sideways
            // part, whose length is the distance from the centre line.
            EXPECT_LT(glm::length(along - lane.direction * glm::dot(along, lane.direction)), 1e-3f);
            EXPECT_NEAR(p.y, TrafficGraph::kHeight, 1e-4f);
            if (k > 0) {
                const Vec3 step = flat(p - nodes[k - 1]->transform().position());
                // Together with the next check this means the points strictly advance along the
                // lane, with no two in one place and no gap wider than the spacing.
                EXPECT_GT(glm::dot(step, lane.direction), 0);
                EXPECT_LE(glm::length(step), TrafficGraph::kSpacing + 1e-3f);
            }
            // A small trigger on the triggers' layer, which default rays do not see.
            auto* trigger = o.getComponent<engine::SphereCollider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->isTrigger());
            EXPECT_EQ(o.layer(), ContentLayers::kTrigger);
        }
        // The ends leave room at junctions: the first way point after one lies down the lane,
        // far enough for a turning car to reach it; the last before one short of the stop
        // line, so that a car braking there for a light stops before the junction object.
        // Lanes too short for both keep their middle part.
        const float head = lane.fromJunction >= 0 ? TrafficGraph::kExitRun : 0;
        const float tail = lane.toJunction >= 0 ? TrafficGraph::kStopBack : 0;
        // Both values are distances cut from the lane: first is measured forward from its start,
        // last backward from its end.
        const float first = glm::dot(flat(nodes.front()->transform().position()) - lane.start, lane.direction);
        const float last = glm::dot(lane.end - flat(nodes.back()->transform().position()), lane.direction);
        // The full cuts apply only if they leave at least the kMinKept share of the lane. If that
        // share were a half, a 20 m lane could lose up to 10 m in total.
        if (head + tail <= lane.length() * (1 - TrafficGraph::kMinKept)) {
            EXPECT_NEAR(first, head, 1e-3f);
            EXPECT_NEAR(last, tail, 1e-3f);
        } else {
            EXPECT_LT(first, head);
            EXPECT_LT(last, tail);
            // In a short lane both cuts shrink until exactly the kMinKept share remains between
            // the first and last points.
            EXPECT_NEAR(lane.length() - first - last, lane.length() * TrafficGraph::kMinKept, 1e-2f);
        }
    }
}

TEST(TrafficGraph, EveryWayPointLinksBothWaysOrEndsAtAJunction) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    for (size_t li = 0; li < c.lanes.size(); ++li) {
        SCOPED_TRACE("lane " + std::to_string(li));
        const std::vector<Node*> nodes = city.nodes(li);
        for (size_t k = 0; k < nodes.size(); ++k) {
            GameObject* previous = nodes[k]->previousNode.get();
            GameObject* next = nodes[k]->nextNode.get();
            // Both links must be set even at the ends of a lane, so in this city each lane has to
            // begin and finish at a junction. This also makes the index casts below valid, as
            // neither junction may be negative.
            ASSERT_NE(previous, nullptr);
            ASSERT_NE(next, nullptr);
            // For the first point there is no earlier node, so the value is compared with itself
            // and passes. Its real target is checked after the loop; the same goes for the last
            // point's next link.
            EXPECT_EQ(previous, k > 0 ? &nodes[k - 1]->gameObject() : previous);
            EXPECT_EQ(next, k + 1 < nodes.size() ? &nodes[k + 1]->gameObject() : next);
            // "NextPoint" exactly where the next link is a junction.
            EXPECT_EQ(nodes[k]->nodeState, k + 1 == nodes.size() ? "NextPoint" : "PreviousPoint");
        }
        // The ends: the junction objects of the junctions the lane leaves and reaches.
        GameObject* from = nodes.front()->previousNode.get();
        GameObject* to = nodes.back()->nextNode.get();
        ASSERT_NE(from->getComponent<WaysControl>(), nullptr);
        ASSERT_NE(to->getComponent<WaysControl>(), nullptr);
        EXPECT_EQ(from->transform().parent(), &city.map->junctions[size_t(c.lanes[li].fromJunction)]->transform());
        EXPECT_EQ(to->transform().parent(), &city.map->junctions[size_t(c.lanes[li].toJunction)]->transform());
        // Closes the loop between the two objects: the lane's last point leads to a junction
        // control, and way 1 of that control leads back to the same point. Two lanes therefore
        // cannot share one control.
        EXPECT_EQ(to->getComponent<WaysControl>()->way1.get(), &nodes.back()->gameObject());
    }
}

TEST(TrafficGraph, EachArrivingLaneEndsAtAJunctionOfTwoToFourWays) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    std::set<size_t> reached;  // lanes some junction leads on to
    size_t arriving = 0;
    for (size_t ji = 0; ji < c.junctions.size(); ++ji) {
        const Junction& jn = c.junctions[ji];
        SCOPED_TRACE("junction " + std::to_string(jn.column) + "-" + std::to_string(jn.row));
        const std::vector<WaysControl*> controls = city.junctionsOf(ji);
        size_t entries = 0;
        for (const JunctionWay& w : jn.ways) entries += w.entryLanes.size();
        // A junction holds one control for each lane arriving at it, not one for each side: a side
        // with two entry lanes adds two.
        ASSERT_EQ(controls.size(), entries);
        arriving += entries;
        for (size_t k = 0; k < controls.size(); ++k) {
            const WaysControl& j = *controls[k];
            EXPECT_EQ(j.gameObject().name(), "Way-" + std::to_string(k + 1));
            EXPECT_GE(j.ways, 2);
            EXPECT_LE(j.ways, 4);
            std::set<GameObject*> distinct;
            for (int w = 1; w <= 4; ++w) {
                EXPECT_EQ(j.wayMode(w), 0) << "every lane is one-way";
                GameObject* way = j.way(w);
                // Slots are filled from 1 without gaps. With three ways, slots 1 to 3 are set and
                // slot 4 is null.
                EXPECT_EQ(way != nullptr, w <= j.ways) << w;
                if (way == nullptr) continue;
                distinct.insert(way);
                const Node* node = way->getComponent<Node>();
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(node->mode, "OnWay");
                // Way 1 is the arriving lane's end, the others lanes leaving this junction.
                const auto* path = way->transform().parent()->gameObject().getComponent<game::VehiclePath>();
                ASSERT_NE(path, nullptr);
                // Recovers the lane index from the path's name: "Path-12" without its first five
                // characters is "12", which is lane 11.
                const size_t lane = size_t(std::stoi(path->gameObject().name().substr(5))) - 1;
                if (w == 1) {
                    EXPECT_TRUE(node->lastNode);
                    EXPECT_EQ(c.lanes[lane].toJunction, int(ji));
                    // The junction object stands on the arriving lane's line, just past its stop line.
                    const Lane& in = c.lanes[lane];
                    EXPECT_LT(glm::length(flat(j.transform().position()) -
                                          flat(in.end + in.direction * TrafficGraph::kJunctionEntry)),
                              1e-3f);
                    EXPECT_NEAR(j.transform().position().y, TrafficGraph::kHeight, 1e-4f);
                } else {
                    EXPECT_TRUE(node->firistNode);
                    EXPECT_EQ(c.lanes[lane].fromJunction, int(ji));
                    // Collected across all junctions, so that lanes no junction leads into show up
                    // in the count at the end.
                    reached.insert(lane);
                }
            }
            // The set drops duplicates, so a lane offered in two slots would make it smaller than
            // the number of ways.
            EXPECT_EQ(distinct.size(), size_t(j.ways));
            EXPECT_EQ(j.TCActive, jn.control == JunctionControl::Lights);
            if (j.TCActive) {
                EXPECT_EQ(j.TrafficTime, jn.greenTime);
                EXPECT_EQ(j.TrafficWays, 2);
            }
        }
    }
    // Each lane must arrive somewhere exactly once in total; a lane missing from the entry lists
    // or listed twice would normally upset this sum.
    EXPECT_EQ(arriving, c.lanes.size());
    // Every lane can be driven into from a junction.
    EXPECT_EQ(reached.size(), c.lanes.size());
}

TEST(TrafficGraph, PathsRunWithTheirStreetsTraffic) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    for (size_t li = 0; li < c.lanes.size(); ++li) {
        const Lane& lane = c.lanes[li];
        const Road& road = c.roads[size_t(lane.road)];
        const std::vector<Node*> nodes = city.nodes(li);
        const Vec3 travel = glm::normalize(flat(nodes.back()->transform().position() - nodes.front()->transform().position()));
        const Vec3 axis = road.axis == StreetAxis::NorthSouth ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        // The absolute value lets a lane run either way along its road. The limit allows about 2.5
        // degrees off the axis; the sign is judged separately below.
        EXPECT_GT(std::abs(glm::dot(travel, axis)), 0.999f) << li;
        if (road.oneWay) {
            // The layout's road does not give the direction used here, so the street it came from
            // is looked up in the parsed data by its axis and line.
            const auto street = std::find_if(city.data.streets.begin(), city.data.streets.end(), [&](const StreetDef& s) {
                return s.axis == road.axis && s.line == road.line;
            });
            ASSERT_NE(street, city.data.streets.end());
            // A positive direction means towards +z for a north-south street and towards +x for
            // the other axis.
            EXPECT_EQ(glm::dot(travel, axis) > 0, street->direction > 0) << li;
        } else {
            // Keep right: the lane lies to the right of the road's centre line.
            const Vec3 centre = road.rect.centre();
            // A quarter turn to the right on the ground plane: travelling along (0, 0, 1) gives
            // (1, 0, 0). A positive dot product below then puts the lane on that side.
            const Vec3 right(travel.z, 0, -travel.x);
            EXPECT_GT(glm::dot(flat(nodes.front()->transform().position()) - centre, right), 0) << li;
        }
    }
}

TEST(TrafficGraph, WayPointsLieOnTheRoadAndClearOfBuildings) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    for (size_t li = 0; li < c.lanes.size(); ++li)
        for (Node* n : city.nodes(li)) {
            const Vec3 p = n->transform().position();
            const GroundPatch* g = c.groundAt(p.x, p.z);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->surface, Surface::Street) << p.x << ", " << p.z;
            // A point is inside a building only if it is within half the size on both axes, so one
            // exactly on a wall passes.
            for (const Building& b : c.buildings)
                EXPECT_FALSE(std::abs(p.x - b.base.x) < b.size.x * 0.5f && std::abs(p.z - b.base.z) < b.size.z * 0.5f);
            // The ground below it, as the spawner's ray down finds it.
            auto hit = city.physics.raycast(p, Vec3(0, -1, 0), 5);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->gameObject->tag(), "street");
        }
}

TEST(TrafficGraph, LampPostsAtLightsShowTheLaneArrivingBesideThem) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    int lights = 0;
    for (size_t pi = 0; pi < c.lampPosts.size(); ++pi) {
        const LampPost& lp = c.lampPosts[pi];
        auto* light = city.map->lampPosts[pi]->getComponent<game::TrafficLight>();
        // Checks both directions: a post assigned to a way must have a light, and a plain street
        // lamp must not.
        ASSERT_EQ(light != nullptr, lp.way >= 0) << pi;
        if (light == nullptr) continue;
        ++lights;
        GameObject& wayPoint = *light->currentNode;
        const Node* node = wayPoint.getComponent<Node>();
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->lastNode);
        // Follows the links from the post to its way point and on to the junction control, whose
        // parent must be the junction the layout names for this post.
        EXPECT_EQ(node->nextNode->transform().parent(), &city.map->junctions[size_t(lp.junction)]->transform());
        // The post stands at the right-hand corner of the arriving lane, within a few metres.
        EXPECT_LT(glm::length(flat(wayPoint.transform().position() - lp.position)), 15.0f);
        EXPECT_EQ(light->redLight->name(), "RedLight");
        EXPECT_EQ(light->yellowLight->name(), "YellowLight");
        EXPECT_EQ(light->greenLight->name(), "GreenLight");
    }
    // One post for each side of a junction with lights that traffic arrives from.
    int arrivingSides = 0;
    for (const Junction& j : c.junctions)
        for (const JunctionWay& w : j.ways) arrivingSides += j.control == JunctionControl::Lights && !w.entryLanes.empty();
    // The loop above only checks lights that exist; comparing totals catches a side left without
    // one.
    EXPECT_EQ(lights, arrivingSides);
    // Keeps the test from passing with nothing checked, since zero lights would equal zero sides
    // in a city without any.
    EXPECT_GT(lights, 0);
}

TEST(TrafficGraph, TheJunctionCameraStandsOnTheRoadIntoTheLightsNearestTheStart) {
    DemoCity& city = demo();
    const CityLayout& c = *city.layout;
    GameObject* camera = city.tw.scene().find("Junction Camera");
    ASSERT_NE(camera, nullptr);
    const Vec3 eye = camera->transform().position();
    // Finds the nearest junction with lights independently of the builder. The strict comparison
    // keeps the earlier junction when two are equally far.
    const Junction* nearest = nullptr;
    for (const Junction& j : c.junctions)
        if (j.control == JunctionControl::Lights &&
            (!nearest || glm::length(j.centre - c.playerStart) < glm::length(nearest->centre - c.playerStart)))
            nearest = &j;
    ASSERT_NE(nearest, nullptr);
    EXPECT_LT(glm::length(flat(eye) - nearest->centre), 40.0f);
    EXPECT_EQ(c.groundAt(eye.x, eye.z)->surface, Surface::Street);
    // The target vector keeps its height difference, so the camera must also be pitched down
    // towards the centre, to within about 8 degrees.
    EXPECT_GT(glm::dot(camera->transform().forward(), glm::normalize(nearest->centre - eye)), 0.99f);
}

TEST(TrafficGraph, JunctionsWriteTheModesAtCreationAndPathsCarryThemAlongAtStart) {
    DemoCity city;  // fresh: the first frame runs here
    // The end points must be "OnWay" in both phases, because junctions refer to them as ways.
    // Inner points must match the expected text unless innerToo is set: in a lane of four before
    // the first frame, points 1 and 4 are "OnWay" and points 2 and 3 are "OneWay".
    const auto modes = [&](const char* expected, bool innerToo) {
        for (size_t li = 0; li < city.map->paths.size(); ++li) {
            const std::vector<Node*> nodes = city.nodes(li);
            for (size_t k = 0; k < nodes.size(); ++k)
                EXPECT_EQ(nodes[k]->mode, k == 0 || k + 1 == nodes.size() || innerToo ? "OnWay" : expected)
                    << "lane " << li << ", way point " << k + 1;
        }
    };
    modes("OneWay", false);  // creation: only the ways of the junctions
    // One frame is enough to run start, and it must come after the first check, since it
    // overwrites the inner modes.
    city.tw.step();
    modes("OnWay", true);  // start: every way point takes its path's first mode
}

TEST(TrafficGraph, TheEditorPassesLeaveTheStoredGraphAsItIs) {
    DemoCity city;  // a copy of its own: the passes run here
    // The hash and the links are both taken before any pass runs. The hash covers the scene as a
    // whole, and the link list shows which way point changed.
    const uint64_t before = city.tw.scene().stateHash();
    std::vector<std::pair<GameObject*, GameObject*>> links;
    for (size_t li = 0; li < city.map->paths.size(); ++li)
        for (Node* n : city.nodes(li)) links.emplace_back(n->previousNode.get(), n->nextNode.get());
    for (auto* p : city.tw.scene().findObjectsOfType<game::VehiclePath>()) p->onDrawGizmos();
    for (auto* n : city.tw.scene().findObjectsOfType<Node>()) n->onDrawGizmos();
    for (auto* s : city.tw.scene().findObjectsOfType<game::SortPaths>()) s->onDrawGizmos();
    for (auto* s : city.tw.scene().findObjectsOfType<game::SortWays>()) s->onDrawGizmos();
    EXPECT_EQ(city.tw.scene().stateHash(), before);
    // Runs through lanes and nodes in the same nested order in which the links were stored, so
    // entry i belongs to the node at hand.
    size_t i = 0;
    for (size_t li = 0; li < city.map->paths.size(); ++li)
        for (Node* n : city.nodes(li)) {
            EXPECT_EQ(n->previousNode.get(), links[i].first);
            EXPECT_EQ(n->nextNode.get(), links[i].second);
            ++i;
        }
}

}  // namespace
