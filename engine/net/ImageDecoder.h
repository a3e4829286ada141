#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Image.h"

namespace engine {

// Caps for decoding pictures that come from outside the game.
struct ImageLimits {
    size_t maxBytes = 8u << 20;  // bytes of encoded data accepted
    int maxWidth = 4096;         // pixels, read from the header before decoding
    int maxHeight = 4096;        // pixels
};

// Decodes PNG, JPEG, BMP, TGA and GIF (first frame) into 8-bit RGBA. The size is read
// from the header and checked against the limits before any pixel is decoded, so a
// small file that claims a huge picture costs nothing. Any thread; never throws.
class ImageDecoder {
public:
    // Nothing, and `error` set, for data over the caps, an unknown format or a damaged file.
    static std::optional<Image> decode(std::string_view bytes, const ImageLimits& limits,
                                       std::string& error);
};

}  // namespace engine
