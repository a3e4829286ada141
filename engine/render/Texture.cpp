/*
 * Builds textures in main memory and keeps the numbers by which a renderer can tell them apart and
 * notice changes. Encoded bytes and plain colours are first turned into an Image, then pass
 * through fromImage to setImage, which does the size check. Each change of pixels, size, filter or
 * wrap raises the version, while the serial stays fixed for the object's life. A render texture
 * takes the same path for size and wrap but holds no pixels here.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

// Private to this file: other engine parts compile their own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Atomic, so textures made on different threads still get different serials. Counting from 1
// without reuse means a new texture cannot be taken for a freed one, as could happen with
// addresses.
std::atomic<uint64_t> nextTextureSerial{1};

// Four bytes per pixel: a 2x3 image must hold exactly 24. The sides are widened to size_t before
// they are multiplied, so the product is not formed in int.
bool validImage(const Image& image) {
    return !image.empty() && image.rgba.size() == size_t(image.width) * size_t(image.height) * 4;
}
}  // namespace

Texture::Texture() : serial_(nextTextureSerial++) {}
Texture::~Texture() = default;

std::shared_ptr<Texture> Texture::fromImage(const Image& image, std::string name) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    if (!t->setImage(image)) {
        Log::error("texture '" + t->name_ + "': the image is empty or its pixel bytes do not match its size");
        return nullptr;
    }
    return t;
}

std::shared_ptr<Texture> Texture::fromMemory(const uint8_t* data, size_t size, std::string name, size_t maxPixels) {
    // stb_image takes the length as an int, so a larger size could not be passed on.
    if (data == nullptr || size == 0 || size > size_t(INT32_MAX)) {
        Log::error("texture '" + name + "': no image bytes");
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // Read the header first so that a huge picture is refused before it is decoded.
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
        Log::error("texture '" + name + "': cannot decode the image (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > maxPixels) {
        Log::error("texture '" + name + "': image of " + std::to_string(w) + "x" + std::to_string(h) +
                   " pixels is larger than allowed");
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds; channels still reports the file's own
    // count and is not used for the size.
    unsigned char* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        Log::error("texture '" + name + "': cannot decode the image (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return fromImage(image, std::move(name));
}

std::shared_ptr<Texture> Texture::solid(int width, int height, uint32_t rgba, std::string name) {
    Image image;
    image.width = std::clamp(width, 1, 8192);
    image.height = std::clamp(height, 1, 8192);
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // Red is the top byte: 0xFF8000FF gives 255, 128, 0, 255.
        image.rgba[i] = uint8_t(rgba >> 24);
        image.rgba[i + 1] = uint8_t(rgba >> 16);
        image.rgba[i + 2] = uint8_t(rgba >> 8);
        image.rgba[i + 3] = uint8_t(rgba);
    }
    return fromImage(image, std::move(name));
}

bool Texture::setImage(const Image& image) {
    if (!validImage(image)) return false;
    image_ = image;
    width_ = image.width;
    height_ = image.height;
    changed();
    return true;
}

void Texture::setFilter(TextureFilter f) {
    filter_ = f;
    changed();
}

void Texture::setWrap(TextureWrap w) {
    wrap_ = w;
    changed();
}

RenderTexture::RenderTexture(int width, int height, std::string name) {
    name_ = std::move(name);
    resize(width, height);
    setWrap(TextureWrap::Clamp);
}

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height, std::string name) {
    return std::make_shared<RenderTexture>(width, height, std::move(name));
}

void RenderTexture::resize(int width, int height) {
    width_ = std::clamp(width, 1, 8192);
    height_ = std::clamp(height, 1, 8192);
    changed();
}

}  // namespace engine
