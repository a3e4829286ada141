/*
 * Expands one seed into four words of state and draws every number from nextU64, which moves that
 * state on. A run repeats only if the same calls come in the same order; the rejection loops use a
 * varying number of draws.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

static uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void Random::setSeed(uint64_t seed) {
    uint64_t s = seed;
    // splitmix advances s and maps different inputs to different words, so even seed 0 cannot
    // leave the state all zero, where nextU64 would return 0 forever.
    for (auto& v : state_) v = splitmix(s);
}

// xoshiro256**
uint64_t Random::nextU64() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits, because the span of the full int range does not fit an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(nextU64() % span));
}

float Random::value() {
    // 24 random bits over [0, 1] inclusive of both ends.
    return static_cast<float>(nextU64() >> 40) / static_cast<float>((1u << 24) - 1);
}

// Two integer arguments pick the other overload, so range(0, 1) is always 0.
float Random::range(float a, float b) { return a + (b - a) * value(); }

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p = insideUnitSphere();
        const float l = glm::length(p);
        // Points near the centre are redrawn, as dividing by a tiny length magnifies rounding.
        if (l > 1e-3f) return p / l;
    }
}

Vec4 Random::colorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax,
                      float valueMin, float valueMax) {
    const float h = range(hueMin, hueMax);
    const float s = range(saturationMin, saturationMax);
    const float v = range(valueMin, valueMax);
    return Vec4(math::hsvToRgb(h, s, v), 1.0f);
}

}  // namespace engine
