#pragma once

#include <memory>
#include <vector>

#include "content/city/CityLayout.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/traffic/VehiclePath.h"

namespace content {

// Sits on the city's root object and keeps the layout it was built from, so that game
// code can find the traffic paths laid on the lanes and the objects made for the junctions
// and lamp posts. Filled by CityBuilder; read-only afterwards.
class CityMap : public engine::Component {
public:
    std::shared_ptr<const CityLayout> layout;
    // One object per junction, at its centre, in the order of layout->junctions; its
    // children are the traffic graph's junction objects, one per arriving lane.
    std::vector<engine::Ref<engine::GameObject>> junctions;
    // The traffic path laid on each lane, in the order of layout->lanes (TrafficGraph).
    std::vector<engine::Ref<game::VehiclePath>> paths;
    // One object per lamp post, in the order of layout->lampPosts. Posts of junctions with
    // lights carry the lamp objects "RedLight", "YellowLight" and "GreenLight".
    std::vector<engine::Ref<engine::GameObject>> lampPosts;
    // The vehicles parked at start, in the order of layout->parked.
    std::vector<engine::Ref<engine::GameObject>> parked;
};

}  // namespace content
