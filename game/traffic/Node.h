#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/traffic/TrafficState.h"

namespace engine {
class GameObject;
}

namespace game {

// A way point of the traffic graph: one child of a VehiclePath, named by its place in the
// path ("1", "2", ...). Its links name the way point before and after it, or the junction
// object (a WaysControl) at either end of the path. The path's editor pass sets the links,
// numbers, colour and the first/last flags inside a path; the ends are linked by the
// scene. Junctions write `mode` at creation and the light state while their cycle runs;
// drivers, the spawner and the lamp posts read the fields directly.
class Node : public engine::Component {
public:
    static constexpr float kTrafficMarkerRadius = 2;  // m
    static constexpr float kMarkerRadius = 1;         // m
    static constexpr float kSettledTurn = 0.01f;      // degrees: the markers turn a way point no finer

    engine::Ref<engine::GameObject> previousNode;
    engine::Ref<engine::GameObject> nextNode;
    float widthDistance = 5;  // m to either side: how far a lane offset may reach here
    engine::Vec4 nodeColor{0, 1, 0, 1};
    TrafficState trafficMode = TrafficState::Go;
    // "NextPoint" when nextNode is a junction, else "PreviousPoint"; set at creation, and
    // left empty on a way point without nextNode.
    std::string nodeState;
    std::string mode = "OneWay";  // "TwoWay", "OnWay" or "OneWay" (no junction reached it)
    std::string parentPath;       // name of the path object, for messages
    bool firistNode = false;
    bool lastNode = false;
    bool trafficNode = false;     // a junction has written trafficMode

    // The way point's place in its path: its object name read as a decimal number. A name
    // that is not one ("", "A", "-1", "2b") gives nothing and is reported once per object.
    std::optional<int> number() const;

    void awake() override;
    void onDrawGizmos() override;
};

}  // namespace game
