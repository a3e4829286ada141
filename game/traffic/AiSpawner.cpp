/*
 * Overwrites the position outright at each update, without smoothing or offset.
 */
#include "game/traffic/AiSpawner.h"

#include "engine/core/Transform.h"

namespace game {

void AiSpawner::update() { transform().setPosition(Player->position()); }

}  // namespace game
