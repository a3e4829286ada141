#include "game/companion/GirlDoorHandler.h"

namespace game {

void GirlDoorHandler::OutGirlDoor() {}

}  // namespace game
