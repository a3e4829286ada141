#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Scene;
}

namespace game {

class AIVehicle;

// Watches the traffic cars of a scene as a player would, for long headless runs: how far
// each drives, how often it stops at a red light, the longest it stands with no light or
// queue to excuse it, whether it leaves the street surface or rolls over, and the highest
// lateral acceleration it corners at. `populate` places traffic cars directly on the
// scene's way points (as the spawner would, forward along their lanes) and adds the watch.
//
// A car runs a light when it reaches the junction object of its lane while the lane's last
// way point shows yellow or red, unless it reached that way point (its stop line) on green and
// has kept moving since: the light changed while it was already past the line.
//
// A car stands when its speed is below kStandingSpeed. It is excused while it waits at a
// light (`trafficStop`, not a wait for the right of way at a junction without lights) or
// queues: its driver brakes behind or beside a car waiting at a light, or the car just
// ahead of it in its lane (within kQueueGap, heading the same way) stands excused. A front tyre slides when it moves sideways over the ground faster
// than kSlideSpeed (where the car lays skid marks). Runs every frame, after the drivers
// have written their state in earlier frames; main thread only.
class TrafficWatch : public engine::Component {
public:
    static constexpr float kStandingSpeed = 1;     // speed measure
    static constexpr float kQueueGap = 12;         // m between the centres of queued cars
    static constexpr float kMinSpacing = 30;       // m between placed cars
    static constexpr float kLateralWindow = 0.5f;  // s over which lateral acceleration is averaged
    static constexpr float kSlideSpeed = 0.6f;     // m/s sideways at a tyre's contact

    struct CarRecord {
        engine::Ref<AIVehicle> car;
        std::string name;
        float distance = 0;        // m driven
        int redLightStops = 0;     // times it began to wait at a light
        int giveWayStops = 0;      // times it began to wait for a car crossing a junction
        int redLightRuns = 0;      // times it reached a junction object while its light was not green
        float standing = 0;        // s of the current unexcused stand
        float longestStand = 0;    // s
        int offRoadFrames = 0;     // frames with no street under its centre
        bool rolled = false;       // its up axis fell below 60 degrees from the vertical
        float maxLateralG = 0;     // g, averaged over kLateralWindow
        int slideFrames = 0;       // frames with a front tyre sliding sideways
        float maxFrontSlide = 0;   // m/s, the fastest a front tyre slid sideways
        // Run-time.
        engine::Vec3 lastPosition{0};
        engine::Vec3 windowVelocity{0};
        float windowTime = 0;
        bool waiting = false;
        bool yielding = false;
        engine::Ref<engine::GameObject> lastReached;
        bool passedOnGreen = false;  // reached the way point last reached on green, and has not stood since
        bool excused = false;
    };

    // Places `count` traffic cars on way points spread over the scene's paths (kMinSpacing
    // apart and from the player), not on the last way point before a junction, headed
    // forward along their lanes. Fewer cars when fewer places fit.
    static std::vector<AIVehicle*> placeCars(engine::Scene& scene, int count);
    // placeCars, and a watch over the cars on a new object "TrafficWatch".
    static TrafficWatch& populate(engine::Scene& scene, int count);

    const std::vector<CarRecord>& cars() const { return cars_; }
    // The records as JSON: per car and totals.
    nlohmann::json report() const;

    void update() override;

private:
    std::vector<CarRecord> cars_;
};

}  // namespace game
