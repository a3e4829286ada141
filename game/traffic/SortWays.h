#pragma once

#include "engine/core/Component.h"

namespace game {

// Names the children of its object "Way-1", "Way-2", ... in sibling order, when markers
// are drawn: a grouping object for the scene's junctions.
class SortWays : public engine::Component {
public:
    void onDrawGizmos() override;
};

}  // namespace game
