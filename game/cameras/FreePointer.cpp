/*
 * Switches mouse look off while enabled and on again when disabled.
 */
#include "game/cameras/FreePointer.h"

#include "engine/core/Input.h"

namespace game {

void FreePointer::onEnable() { input().setMouseLook(false); }

void FreePointer::onDisable() { input().setMouseLook(true); }

}  // namespace game
