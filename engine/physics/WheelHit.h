#pragma once

#include "engine/core/Math.h"

namespace engine {

class Collider;

// A wheel's contact with the ground in the last physics step.
struct WheelHit {
    Vec3 point{0};            // world, where the tyre touches
    Vec3 normal{0};           // world, the ground's normal there
    Vec3 forwardDir{0};       // world, the tyre's rolling direction along the ground
    Vec3 sidewaysDir{0};      // world, the tyre's right along the ground
    float force = 0;          // N, what the suspension pushes with
    // m/s, wheel surface speed minus ground speed along forwardDir, at the start of the
    // step: positive while the wheel spins faster than it rolls (driving), negative while
    // it turns slower (braking, locked).
    float forwardSlip = 0;
    // m/s, speed of the tyre over the ground along sidewaysDir at the start of the step:
    // positive when the tyre slides to its right. In a right turn the tyres are dragged
    // outward, to their left, so the value is negative.
    float sidewaysSlip = 0;
    Collider* collider = nullptr;  // the collider the wheel stands on
};

}  // namespace engine
