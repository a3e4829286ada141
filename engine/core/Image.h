#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// Pixels in memory: 8-bit RGBA, rows from the top. What decoders produce and textures
// and screenshots are made from.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

}  // namespace engine
