#include "game/traffic/AIVehicle.h"

namespace game {

void AIVehicle::start() { AIActive = vehicleStatus == VehicleStatus::AI; }

}  // namespace game
