#pragma once

#include <cmath>

#include "engine/core/Time.h"

namespace bench_vehicles {

// The scripted steering of the vehicle benchmarks, in -1..1: a slow weave, the same for
// every vehicle but shifted in phase, as a traffic driver would write it each frame. The
// controlled vehicles get it as their command; the reference ones turn their front wheels
// by it times the lock, which is what the controllers make of it at the benchmarks'
// speeds, so that both sets drive the same lines and meet the same obstacles.
inline float weave(int frame, int vehicle) {
    const float t = float(frame) * engine::Time::kFixedDeltaTime + float(vehicle) * 0.37f;
    return 0.3f * std::sin(t * 0.5f);
}

}  // namespace bench_vehicles
