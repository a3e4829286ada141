/*
 * Runs a junction's lights on two countdowns, green then yellow, and writes the result into the
 * Nodes of its way points. awake sets the path modes before VehiclePath::start copies them along,
 * start looks up the Nodes that the light step uses, and update moves the countdowns on and
 * rewrites the states. A yellow countdown at its full value doubles as the sign that the phase is
 * green.
 */
#include "game/traffic/WaysControl.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Gizmos.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/Node.h"

namespace game {

engine::GameObject* WaysControl::way(int k) const {
    switch (k) {
        case 1: return way1.get();
        case 2: return way2.get();
        case 3: return way3.get();
        case 4: return way4.get();
        default: return nullptr;
    }
}

int WaysControl::wayMode(int k) const {
    switch (k) {
        case 1: return way1Mode;
        case 2: return way2Mode;
        case 3: return way3Mode;
        case 4: return way4Mode;
        default: return 0;
    }
}

void WaysControl::awake() {
    for (int k = 1; k <= 4; ++k) {
        engine::GameObject* w = way(k);
        if (w == nullptr || ways < k) continue;
        // A way point without a Node stops the step here (the engine logs it once).
        engine::Required<Node>(w->getComponent<Node>())->mode = wayMode(k) == 1 ? "TwoWay" : "OnWay";
    }
}

void WaysControl::start() {
    for (int k = 1; k <= 4; ++k)
        if (engine::GameObject* w = way(k)) wayNodes[size_t(k - 1)] = w->getComponent<Node>();
    TrafficWaitTimer = kYellowTime;
    if (TCActive) {
        TrafficTimer = TrafficTime;
        ApplyTrafficStates();
    }
}

void WaysControl::update() {
    if (!TCActive) return;
    const engine::Transform& player = engine::Required<engine::Transform>(AIContoller::manager->player).require();
    // Returning before the write freezes the countdowns and the states last written, so the cycle
    // resumes where it stopped.
    if (glm::distance(player.position(), transform().position()) > kCycleRange) return;
    const float dt = time().deltaTime();
    TrafficTimer = engine::math::moveTowards(TrafficTimer, 0, dt);
    // Yellow begins counting in the frame in which green runs out. With TrafficTime 10, a phase
    // takes about 13 s.
    if (TrafficTimer == 0) {
        TrafficWaitTimer = engine::math::moveTowards(TrafficWaitTimer, 0, dt);
        if (TrafficWaitTimer == 0) {
            // The wrap comes before the increment: with TrafficWays 2, phase 2 goes to 0 and then
            // to 1.
            if (TrafficNumber >= TrafficWays) TrafficNumber = 0;
            ++TrafficNumber;
            TrafficTimer = TrafficTime;
            TrafficWaitTimer = kYellowTime;
        }
    }
    ApplyTrafficStates();
}

void WaysControl::ApplyTrafficStates() {
    // The labels say how many ways the step covers, but there are only four slots.
    const size_t covered = std::min(trafficMode.size(), wayNodes.size());
    for (size_t i = 0; i < trafficNumbers.size(); ++i)
        for (size_t j = 0; j < covered; ++j) {
            Node* node = wayNodes[j].get();
            // An entry of 5 (binary 101) selects ways 1 and 3. For a way listed in two entries,
            // the later one decides.
            if ((trafficNumbers[i] >> j & 1) == 0 || node == nullptr) continue;
            // The exact comparison works because the timer is set from this same constant and
            // leaves it once yellow starts to count.
            if (TrafficWaitTimer == kYellowTime)
                node->trafficMode = int(i) == TrafficNumber - 1 ? TrafficState::Go : TrafficState::Stop;
            else
                node->trafficMode = TrafficState::Wait;
            node->trafficNode = true;
        }
}

void WaysControl::onDrawGizmos() {
    engine::Gizmos::setColor({0, 0, 1, 1});
    engine::Gizmos::drawSphere(transform().position(), kMarkerRadius);
}

}  // namespace game
