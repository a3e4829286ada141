#pragma once

#include <cstdint>

namespace game {

// The light state of a way point, written by the junction whose way it is and read by
// the traffic drivers and the lamp posts. Stored as a 32-bit integer.
enum class TrafficState : int32_t {
    Go = 1,    // green: drivers that the light concerns pass
    Wait = 2,  // yellow: they stop
    Stop = 3,  // red: they stop
};

}  // namespace game
