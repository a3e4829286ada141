#pragma once

#include <memory>
#include <vector>

#include "content/city/CityLayout.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace content {

// Sits on the city's root object and keeps the layout it was built from, so that game
// code can lay its way points on the lanes and find the objects made for the junctions
// and lamp posts. Filled by CityBuilder; read-only afterwards.
class CityMap : public engine::Component {
public:
    std::shared_ptr<const CityLayout> layout;
    // One empty object per junction, at its centre, in the order of layout->junctions.
    std::vector<engine::Ref<engine::GameObject>> junctions;
    // One object per lamp post, in the order of layout->lampPosts. Posts of junctions with
    // lights carry the lamp objects "RedLight", "YellowLight" and "GreenLight".
    std::vector<engine::Ref<engine::GameObject>> lampPosts;
    // The vehicles parked at start, in the order of layout->parked.
    std::vector<engine::Ref<engine::GameObject>> parked;
};

}  // namespace content
