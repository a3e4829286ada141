#pragma once

#include <cstddef>

#include "engine/core/Image.h"
#include "engine/render/RenderSystem.h"

namespace engine {

// Draws overlay quads into a picture in memory, with alpha blending and bilinear
// sampling: the UI's screenshots and tests when there is no GL. Rows of the picture are
// top first, as in every Image; quads use the screen's bottom-left origin.
class CpuCanvas : public OverlayCanvas {
public:
    CpuCanvas(int width, int height, const Vec4& clearColor = Vec4(0, 0, 0, 1));

    int width() const override { return image_.width; }
    int height() const override { return image_.height; }
    void drawQuad(const Vec4& rect, const Vec4& color, const Texture* texture = nullptr,
                  const Vec4& uv = Vec4(0, 0, 1, 1)) override;
    uint32_t textureHandle(const Texture&) override { return 0; }

    const Image& image() const { return image_; }
    // Writes the picture as PNG; false when the file cannot be written.
    bool writePng(const std::string& path) const;

private:
    Image image_;
};

}  // namespace engine
