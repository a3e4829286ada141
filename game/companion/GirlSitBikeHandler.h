#pragma once

#include "engine/core/Component.h"

namespace game {

// The companion's boarding handler on a motorbike's pillion trigger. The bike's
// BikeComponents names it in `_GirlSitBikeHandler`; the dismount calls OutGirlBike. Her
// boarding and getting off come with her following logic; until then leaving does nothing.
class GirlSitBikeHandler : public engine::Component {
public:
    // Starts the companion's way off this bike. Main thread, any time; a call with no
    // companion aboard does nothing.
    virtual void OutGirlBike();
};

}  // namespace game
