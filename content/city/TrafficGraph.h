#pragma once

namespace engine {
class Scene;
class Transform;
}  // namespace engine

namespace content {

struct CityLayout;
class CityMap;

// Lays the traffic graph on the city's lanes, as the scene editor would leave it: every
// lane becomes a VehiclePath (under "Paths") of way points "1", "2", ... along its centre
// line, in the direction of travel, each with a small trigger on the triggers' layer
// (ContentLayers::kTrigger: default rays pass it by; a spawner's node mask names it). Every
// lane that arrives at a junction gets a junction object of its own (under the junction's
// object, "Way-1", "Way-2", ...), on the lane's line just past its stop line: a
// WaysControl whose way 1 is the lane's last way point and
// whose other ways are the first way points of the lanes it may go on to, at most one per
// other road (straight on, left and right; back the same road only where nothing else
// leaves). Every lane carries traffic one way, so every way is one-way (mode number 0).
// At a junction with lights the arriving lanes of the north-south roads go in phase 1 and
// those of the east-west roads in phase 2, with the junction's green time; the lamp posts
// show the light of the lane they stand beside. A junction without lights keeps a
// JunctionClaim on its object, so that the cars cross it one at a time.
//
// Call inside the city's build scope, after the junction and lamp-post objects exist, so
// that every creation step sees the finished graph.
class TrafficGraph {
public:
    static constexpr float kSpacing = 25;         // m between way points along a lane, at most
    static constexpr float kHeight = 0.5f;        // m: way points float this far above the road
    static constexpr float kTriggerRadius = 0.5f; // m
    // A car's centre keeps within this share of the lane width of the lane's centre line.
    static constexpr float kLaneReach = 0.25f;
    // Where a lane's ends lie, for cars that can only brake and steer toward way points:
    // the last way point before a junction sits kStopBack before the stop line and the
    // junction object kJunctionEntry past it, so that a car braking for a red light from
    // the last way point stops before it reaches the junction object (a reached junction
    // object sends it on; a traffic car's hand brake works on its back wheels only and
    // needs some 11 m from town speed). The first way point after a junction sits kExitRun down the
    // lane, far enough for a car turning from the junction object to reach it.
    static constexpr float kStopBack = 12;       // m
    static constexpr float kJunctionEntry = 1;   // m
    static constexpr float kExitRun = 14;        // m
    // Lanes too short for both keep at least this share of their length between the ends.
    static constexpr float kMinKept = 0.4f;

    static void build(engine::Scene& scene, engine::Transform& root, const CityLayout& layout, CityMap& map);
};

}  // namespace content
