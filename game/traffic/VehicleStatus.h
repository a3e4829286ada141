#pragma once

#include <cstdint>

namespace game {

// Who is in charge of a vehicle; the hinge between its controller, vehicle entry and
// the traffic driver. Stored as a 32-bit integer.
enum class VehicleStatus : int32_t {
    EmptyOff = 0,  // parked: commands keep their last values, lights off, engine muted
    EmptyOn = 1,   // empty with the engine running: every command is zero
    AI = 2,        // driven by the traffic driver
    Player = 3,    // driven by the player
};

}  // namespace game
