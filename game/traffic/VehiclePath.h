#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class Node;

// A path of way points: its children, in sibling order, are the Nodes "1", "2", ... At
// start the whole path takes the mode of its first way point (which a junction wrote at
// creation when the path starts at one of its ways).
//
// The editor pass (run when markers are drawn) numbers the children, links each to the
// children named one lower and one higher, marks the first and last, colours them and
// draws the path's lines. Scenes store its results, so the game needs only the stored
// links; running the pass again over a settled path changes nothing.
class VehiclePath : public engine::Component {
public:
    engine::Vec4 pathColor{1, 0.5f, 0, 1};

    void start() override;
    // The editor pass.
    void onDrawGizmos() override;

private:
    engine::Ref<Node> nodeComponent;               // the way point the editor pass is at
    engine::Ref<engine::GameObject> startNode;     // the first child, found at start
};

}  // namespace game
