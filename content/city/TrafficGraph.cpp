#include "content/city/TrafficGraph.h"

#include <algorithm>
#include <string>
#include <vector>

#include "content/city/CityLayout.h"
#include "content/city/CityMap.h"
#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/SphereCollider.h"
#include "game/traffic/JunctionClaim.h"
#include "game/traffic/Node.h"
#include "game/traffic/SortPaths.h"
#include "game/traffic/SortWays.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/VehiclePath.h"
#include "game/traffic/WaysControl.h"

namespace content {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

Vec3 rightOf(const Vec3& heading) { return {heading.z, 0, -heading.x}; }

class GraphBuilder {
public:
    GraphBuilder(engine::Scene& scene, engine::Transform& root, const CityLayout& layout, CityMap& map)
        : scene_(scene), root_(root), c_(layout), map_(map) {}

    void run() {
        paths();
        junctions();
        endLinks();
        lamps();
    }

private:
    // One path per lane, its way points linked inside it.
    void paths() {
        GameObject& group = scene_.createObject("Paths", &root_);
        group.addComponent<game::SortPaths>();
        lanePoints_.resize(c_.lanes.size());
        for (size_t li = 0; li < c_.lanes.size(); ++li) {
            const Lane& lane = c_.lanes[li];
            GameObject& pathObject = scene_.createObject("Path-" + std::to_string(li + 1), &group.transform());
            auto& path = pathObject.addComponent<game::VehiclePath>();
            map_.paths.emplace_back(path);
            std::vector<game::Node*>& nodes = lanePoints_[li];
            const std::vector<Vec3> points = drivenPart(lane).points(TrafficGraph::kSpacing);
            for (size_t k = 0; k < points.size(); ++k) {
                GameObject& o = scene_.createObject(std::to_string(k + 1), &pathObject.transform());
                o.setLayer(ContentLayers::kTrigger);
                // Paths stand unturned at the origin, so this is the world pose too.
                o.transform().setLocalPositionAndRotation(points[k] + Vec3(0, TrafficGraph::kHeight, 0),
                                                          facing(lane, points, k));
                auto& trigger = o.addComponent<engine::SphereCollider>();
                trigger.setRadius(TrafficGraph::kTriggerRadius);
                trigger.setTrigger(true);
                auto& node = o.addComponent<game::Node>();
                node.widthDistance = lane.width * TrafficGraph::kLaneReach;
                node.nodeColor = path.pathColor;
                node.parentPath = pathObject.name();
                node.firistNode = k == 0;
                node.lastNode = k != 0 && k + 1 == points.size();
                if (k > 0) {
                    node.previousNode = nodes.back()->gameObject();
                    nodes.back()->nextNode = o;
                }
                nodes.push_back(&node);
            }
        }
        firstListedBy_.assign(c_.lanes.size(), nullptr);
        arrivingAt_.assign(c_.lanes.size(), nullptr);
    }

    // The stretch of a lane that its way points cover: from kExitRun after the junction it
    // leaves to kStopBack before the junction it arrives at (shortened alike on short lanes).
    static Lane drivenPart(const Lane& lane) {
        float head = lane.fromJunction >= 0 ? TrafficGraph::kExitRun : 0;
        float tail = lane.toJunction >= 0 ? TrafficGraph::kStopBack : 0;
        const float room = lane.length() * (1 - TrafficGraph::kMinKept);
        if (head + tail > room) {
            const float scale = room / (head + tail);
            head *= scale;
            tail *= scale;
        }
        Lane part = lane;
        part.start = lane.start + lane.direction * head;
        part.end = lane.end - lane.direction * tail;
        return part;
    }

    // Where the junction object of a lane arriving at a junction stands: on the lane's line,
    // just past its stop line.
    static Vec3 junctionEntry(const Lane& lane) {
        return lane.end + lane.direction * TrafficGraph::kJunctionEntry + Vec3(0, TrafficGraph::kHeight, 0);
    }

    // As the markers leave a way point: facing back from its next one, level. The last one's
    // next is the junction object the lane arrives at.
    Quat facing(const Lane& lane, const std::vector<Vec3>& points, size_t k) const {
        const Vec3 next = k + 1 < points.size()    ? points[k + 1]
                          : lane.toJunction >= 0 ? junctionEntry(lane)
                                                 : points[k] + lane.direction;
        Vec3 back = points[k] - next;
        back.y = 0;
        return engine::math::lookRotation(back);
    }

    // Lanes of one side of a junction, from the left-hand one to the right-hand one.
    std::vector<int> byIndex(std::vector<int> lanes) const {
        std::sort(lanes.begin(), lanes.end(),
                  [&](int a, int b) { return c_.lanes[size_t(a)].index < c_.lanes[size_t(b)].index; });
        return lanes;
    }

    void junctions() {
        for (size_t ji = 0; ji < c_.junctions.size(); ++ji) {
            const Junction& jn = c_.junctions[ji];
            GameObject& junctionObject = *map_.junctions[ji];
            junctionObject.addComponent<game::SortWays>();
            // Without lights, the cars take the junction in turn.
            if (jn.control == JunctionControl::GiveWay) junctionObject.addComponent<game::JunctionClaim>();
            for (size_t side = 0; side < jn.ways.size(); ++side) {
                const std::vector<int> entries = byIndex(jn.ways[side].entryLanes);
                for (size_t i = 0; i < entries.size(); ++i)
                    approach(jn, junctionObject, side, int(i), int(entries.size()), entries[i]);
            }
        }
    }

    // The junction object that a lane arriving at `jn` ends at: its way 1 is the lane, the
    // others are where it may go on.
    void approach(const Junction& jn, GameObject& junctionObject, size_t side, int index, int count, int laneIndex) {
        const Lane& lane = c_.lanes[size_t(laneIndex)];
        std::vector<int> exits;
        const auto pick = [&](const JunctionWay& to, bool rightTurn) {
            const std::vector<int> out = byIndex(to.exitLanes);
            const int n = int(out.size());
            // Lanes keep their order through a turn: counted from the left going straight
            // on or left, from the right turning right.
            const int k = rightTurn ? n - 1 - std::min(count - 1 - index, n - 1) : std::min(index, n - 1);
            exits.push_back(out[size_t(k)]);
        };
        for (size_t s = 0; s < jn.ways.size(); ++s) {
            if (s == side || jn.ways[s].exitLanes.empty()) continue;
            pick(jn.ways[s], glm::dot(jn.ways[s].direction, rightOf(lane.direction)) > 0.5f);
        }
        if (exits.empty() && !jn.ways[side].exitLanes.empty()) pick(jn.ways[side], false);

        const int number = int(junctionObject.transform().childCount()) + 1;
        GameObject& o = scene_.createObject("Way-" + std::to_string(number), &junctionObject.transform());
        o.transform().setPosition(junctionEntry(lane));
        auto& control = o.addComponent<game::WaysControl>();
        engine::Ref<GameObject>* slots[] = {&control.way1, &control.way2, &control.way3, &control.way4};
        int* modes[] = {&control.way1Mode, &control.way2Mode, &control.way3Mode, &control.way4Mode};
        *slots[0] = lanePoints_[size_t(laneIndex)].back()->gameObject();
        for (size_t k = 0; k < exits.size(); ++k) {
            game::Node* first = lanePoints_[size_t(exits[k])].front();
            *slots[k + 1] = first->gameObject();
            if (firstListedBy_[size_t(exits[k])] == nullptr) firstListedBy_[size_t(exits[k])] = &o;
        }
        for (int* m : modes) *m = 0;
        control.ways = 1 + int(exits.size());
        if (jn.control == JunctionControl::Lights) {
            control.TCActive = true;
            control.TrafficTime = jn.greenTime;
            control.TrafficWays = 2;
            const bool northSouth = std::abs(lane.direction.z) > 0.5f;
            control.trafficNumbers = northSouth ? std::vector<int>{1, 0} : std::vector<int>{0, 1};
        }
        arrivingAt_[size_t(laneIndex)] = &o;
    }

    // Each lane's last way point leads to the junction object it arrives at, its first one
    // back to a junction object of the junction it leaves.
    void endLinks() {
        for (size_t li = 0; li < c_.lanes.size(); ++li) {
            const Lane& lane = c_.lanes[li];
            if (arrivingAt_[li] != nullptr) lanePoints_[li].back()->nextNode = *arrivingAt_[li];
            GameObject* from = firstListedBy_[li];
            if (from == nullptr && lane.fromJunction >= 0) {
                engine::Transform& j = map_.junctions[size_t(lane.fromJunction)]->transform();
                if (j.childCount() > 0) from = &j.child(0)->gameObject();
            }
            if (from != nullptr) lanePoints_[li].front()->previousNode = *from;
        }
    }

    // A post beside a junction with lights shows the light of the left-hand lane arriving
    // on its side (all lanes of a side share their phase).
    void lamps() {
        for (size_t pi = 0; pi < c_.lampPosts.size(); ++pi) {
            const LampPost& lp = c_.lampPosts[pi];
            if (lp.way < 0) continue;
            const JunctionWay& way = c_.junctions[size_t(lp.junction)].ways[size_t(lp.way)];
            const std::vector<int> entries = byIndex(way.entryLanes);
            GameObject& post = *map_.lampPosts[pi];
            auto& light = post.addComponent<game::TrafficLight>();
            light.currentNode = lanePoints_[size_t(entries.front())].back()->gameObject();
            light.redLight = post.transform().find("RedLight")->gameObject();
            light.yellowLight = post.transform().find("YellowLight")->gameObject();
            light.greenLight = post.transform().find("GreenLight")->gameObject();
        }
    }

    engine::Scene& scene_;
    engine::Transform& root_;
    const CityLayout& c_;
    CityMap& map_;
    std::vector<std::vector<game::Node*>> lanePoints_;  // per lane, its way points in order
    std::vector<GameObject*> firstListedBy_;            // per lane, a junction object listing its start
    std::vector<GameObject*> arrivingAt_;               // per lane, the junction object it ends at
};

}  // namespace

void TrafficGraph::build(engine::Scene& scene, engine::Transform& root, const CityLayout& layout, CityMap& map) {
    GraphBuilder(scene, root, layout, map).run();
}

}  // namespace content
