#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Image.h"

namespace engine {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

// A picture for materials and the UI: 8-bit RGBA pixels kept in memory and uploaded to
// the GPU lazily by the renderer (again after every change), so textures can be made
// and changed in headless runs too. Rows are stored top first, as in Image; uv (0, 0)
// is the bottom-left corner, as in the screen's pixel origin.
class Texture {
public:
    Texture();
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // From decoded pixels. An empty image, or one whose byte count does not match its
    // size, gives nullptr and logs why.
    static std::shared_ptr<Texture> fromImage(const Image& image, std::string name = "");
    // From an encoded PNG, JPEG, BMP or TGA file held in memory. Undecodable bytes, or a
    // picture larger than maxPixels, give nullptr and log why.
    static std::shared_ptr<Texture> fromMemory(const uint8_t* data, size_t size, std::string name = "",
                                               size_t maxPixels = 4096 * 4096);
    // A single-coloured texture (r, g, b, a bytes).
    static std::shared_ptr<Texture> solid(int width, int height, uint32_t rgba, std::string name = "");

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Replaces the pixels (and size); false for an invalid image, which changes nothing.
    bool setImage(const Image& image);
    // The CPU copy of the pixels (empty for a render texture).
    const Image& image() const { return image_; }

    TextureFilter filter() const { return filter_; }
    void setFilter(TextureFilter f);
    TextureWrap wrap() const { return wrap_; }
    void setWrap(TextureWrap w);

    virtual bool isRenderTarget() const { return false; }
    uint64_t version() const { return version_; }
    uint64_t serial() const { return serial_; }

protected:
    void changed() { ++version_; }
    std::string name_;
    Image image_;
    int width_ = 0;
    int height_ = 0;

private:
    TextureFilter filter_ = TextureFilter::Linear;
    TextureWrap wrap_ = TextureWrap::Repeat;
    uint64_t version_ = 1;
    uint64_t serial_;
};

// A texture that a camera draws into (Camera::setTargetTexture) and that materials or the
// UI then show live. Its pixels live on the GPU only; with no GL it stays blank.
class RenderTexture : public Texture {
public:
    // Sizes are clamped to 1..8192 pixels.
    RenderTexture(int width, int height, std::string name = "");
    static std::shared_ptr<RenderTexture> create(int width, int height, std::string name = "");
    bool isRenderTarget() const override { return true; }
    // Changes the size (the GPU side is rebuilt before the next draw).
    void resize(int width, int height);
};

}  // namespace engine
