#include "game/companion/GirlSitBikeHandler.h"

namespace game {

void GirlSitBikeHandler::OutGirlBike() {}

}  // namespace game
