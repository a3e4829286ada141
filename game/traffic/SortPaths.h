#pragma once

#include "engine/core/Component.h"

namespace game {

// Names the children of its object "Path-1", "Path-2", ... in sibling order, when markers
// are drawn: a grouping object for the scene's paths.
class SortPaths : public engine::Component {
public:
    void onDrawGizmos() override;
};

}  // namespace game
