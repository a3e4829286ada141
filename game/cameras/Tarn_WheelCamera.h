#pragma once

#include "game/cameras/ShakeFix.h"

namespace game {

// Marks a wheel view; FixShake as ShakeFix gives it.
class Tarn_WheelCamera : public ShakeFix {};

}  // namespace game
