#pragma once

#include "game/cameras/ShakeFix.h"

namespace game {

// Marks a hood view; FixShake as ShakeFix gives it.
class Tarn_HoodCamera : public ShakeFix {};

}  // namespace game
