#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

// Seeded random numbers in the forms the game draws. One instance lives in the World
// and is seeded from the command line, so a run is repeatable from its seed.
class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);

    uint64_t nextU64();
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive] (either order).
    float range(float minInclusive, float maxInclusive);
    float value();  // [0, 1]
    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();
    Vec3 onUnitSphere();
    // Colour from hue, saturation and value ranges (each 0..1), alpha 1.
    Vec4 colorHSV(float hueMin = 0, float hueMax = 1, float saturationMin = 0,
                  float saturationMax = 1, float valueMin = 0, float valueMax = 1);

private:
    uint64_t state_[4];
};

}  // namespace engine
