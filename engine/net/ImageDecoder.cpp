/*
 * Turns encoded picture bytes into an Image through stb_image, which is compiled into this file.
 * Checks run from cheap to costly: empty data, byte count, header size, then the pixels; the first
 * that fails sets error and returns nothing.
 */
#include "engine/net/ImageDecoder.h"

#include <climits>
#include <cstring>

// Private to this file so that another part of the engine may compile its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

namespace engine {

std::optional<Image> ImageDecoder::decode(std::string_view bytes, const ImageLimits& limits,
                                          std::string& error) {
    if (bytes.empty()) {
        error = "bad image: no data";
        return std::nullopt;
    }
    // stb takes the length as an int, so data past INT_MAX is refused even when maxBytes allows
    // it.
    if (bytes.size() > limits.maxBytes || bytes.size() > size_t(INT_MAX)) {
        error = "bad image: " + std::to_string(bytes.size()) + " bytes, more than the " +
                std::to_string(limits.maxBytes) + " allowed";
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = int(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        error = std::string("bad image: ") + stbi_failure_reason();
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
        error = "bad image: " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels, larger than the " + std::to_string(limits.maxWidth) + "x" +
                std::to_string(limits.maxHeight) + " allowed";
        return std::nullopt;
    }
    // The 4 asks for RGBA whatever the file stores; the buffer belongs to stb and is freed below
    // after the copy.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (pixels == nullptr) {
        error = std::string("bad image: ") + stbi_failure_reason();
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    // size_t keeps the product from overflowing int; 4096x4096 takes 67108864 bytes.
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace engine
