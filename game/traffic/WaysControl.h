#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class Node;

// A junction of the traffic graph. It names up to four ways, each the end way point of a
// path that meets it. At creation it tells the paths of its first `ways` ways whether
// they are two-way (mode number 1) or one-way; while `TCActive`, and the player is within
// kCycleRange, it cycles its light phases and writes the resulting state into the way
// points of its ways. Drivers read `ways`, the ways and their mode numbers when they draw
// an exit.
//
// A phase is an entry of `trafficNumbers`: bit j set means way j + 1 belongs to it. Each
// phase is green for `TrafficTime` s, then every listed way is yellow for kYellowTime s,
// then the next phase (1, 2, ..., TrafficWays, 1, ...) turns green.
class WaysControl : public engine::Component {
public:
    static constexpr float kCycleRange = 300;  // m from the player beyond which the cycle pauses
    static constexpr float kYellowTime = 3;    // s
    static constexpr float kMarkerRadius = 2;  // m

    int ways = 1;  // ways in use, 1 to 4: the exits drivers may draw
    bool TCActive = false;
    int TrafficNumber = 1;                     // current phase, from 1
    std::vector<int> trafficNumbers{0, 0, 0};  // per phase, a bit per way
    float TrafficTime = 0;                     // s of green per phase
    int TrafficWays = 2;                       // phases in the cycle
    engine::Ref<engine::GameObject> way1, way2, way3, way4;
    int way1Mode = 0, way2Mode = 0, way3Mode = 0, way4Mode = 1;  // 1: two-way, else one-way
    // Labels of the ways; the light step covers as many ways as there are labels (at most 4).
    std::vector<std::string> trafficMode{"Way1", "Way2", "Way3", "Way4"};
    float TrafficTimer = 0;                    // s of green left
    float TrafficWaitTimer = kYellowTime;      // s of yellow left; kYellowTime outside yellow
    float stopDistance = 4;                    // m: radius of the selection marker

    // Way k (1 to 4) and its mode number; nothing for other k.
    engine::GameObject* way(int k) const;
    int wayMode(int k) const;

    void awake() override;
    void start() override;
    void update() override;
    void onDrawGizmos() override;

private:
    void ApplyTrafficStates();

    std::array<engine::Ref<Node>, 4> wayNodes;
};

}  // namespace game
