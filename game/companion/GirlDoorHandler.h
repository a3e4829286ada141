#pragma once

#include "engine/core/Component.h"

namespace game {

// The companion's boarding handler on a car's passenger-door trigger. The car's
// CarComponents names it in `_girldoorhandler`; the car exit sequence calls OutGirlDoor
// once per exit. Boarding and the way out of the companion come with her following
// logic; until then leaving does nothing.
class GirlDoorHandler : public engine::Component {
public:
    // Starts the companion's way out of this car. Main thread, any time; a call with no
    // companion aboard does nothing.
    virtual void OutGirlDoor();
};

}  // namespace game
