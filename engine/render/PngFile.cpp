/*
 * Encodes an RGBA image to PNG in memory and then writes it out in one go, so a failed encode
 * leaves an existing file untouched.
 */
#include "engine/render/PngFile.h"

#include <fstream>

// Private to this file: other engine parts compile their own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

bool writePng(const Image& image, const std::string& path) {
    if (image.empty()) return false;
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), std::streamsize(png.size()));
    // Closing flushes what is still buffered, so the stream's state is tested only afterwards.
    out.close();
    return bool(out);
}

}  // namespace engine
