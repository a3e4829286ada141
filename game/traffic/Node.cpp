/*
 * Gives a way point its number from its object's name, checks its links on waking and draws its
 * markers. awake reports missing links to the log and sets nodeState from what nextNode holds.
 * onDrawGizmos shows the light state and the lane width, and it also turns the object, so drawing
 * can change the scene.
 */
#include "game/traffic/Node.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Gizmos.h"
#include "game/traffic/WaysControl.h"

namespace game {

namespace {

// The decimal text of a whole number of at most 9 digits, or nothing ("07" reads as 7).
std::optional<int> parseDecimal(const std::string& text) {
    // Nine digits reach 999999999 at most, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<int> Node::number() const {
    const std::string& name = gameObject().name();
    std::optional<int> n = parseDecimal(name);
    if (!n)
        engine::Log::once("way point name " + std::to_string(gameObject().id().asInteger()),
                          "way point \"" + name + "\" of path " + parentPath + " has no number for a name",
                          engine::Log::Level::Error);
    return n;
}

void Node::awake() {
    if (!previousNode) engine::Log::error("previousNode is missing on : " + parentPath + " Node " + gameObject().name());
    if (!nextNode) {
        engine::Log::error("NextNode is missing on : " + parentPath + " Node " + gameObject().name());
        return;
    }
    // The presence of a WaysControl on the next object decides this, whatever that object is
    // called.
    nodeState = nextNode->getComponent<WaysControl>() != nullptr ? "NextPoint" : "PreviousPoint";
}

void Node::onDrawGizmos() {
    using engine::Gizmos;
    const engine::Vec3 at = transform().position();
    if (trafficNode) {
        bool known = true;
        switch (trafficMode) {
            case TrafficState::Go: Gizmos::setColor({0, 1, 0, 1}); break;
            case TrafficState::Wait: Gizmos::setColor({1, 0.9215686f, 0.0156863f, 1}); break;
            case TrafficState::Stop: Gizmos::setColor({1, 0, 0, 1}); break;
            // A value outside the three states has no colour of its own, so the sphere is skipped
            // instead of drawn in a colour set earlier.
            default: known = false;
        }
        if (known) Gizmos::drawWireSphere(at, kTrafficMarkerRadius);
    }
    Gizmos::setColor(nodeColor);
    const engine::Vec3 left = -transform().right();
    Gizmos::drawRay(at, left * widthDistance);
    Gizmos::drawRay(at, -left * widthDistance);
    Gizmos::drawSphere(at, kMarkerRadius);
    if (nextNode) {
        // The way point faces back along its path: from the next one to itself, level. A
        // way point already turned so is left alone, so that drawing moves nothing.
        engine::Vec3 back = at - nextNode->transform().position();
        back.y = 0;
        // Two way points on the same spot, or one straight above the other, leave no level
        // direction to turn to.
        if (glm::length(back) <= engine::math::kEpsilon) return;
        const engine::Quat facing = engine::math::lookRotation(back);
        if (engine::math::angle(transform().rotation(), facing) > kSettledTurn) transform().setRotation(facing);
    }
}

}  // namespace game
