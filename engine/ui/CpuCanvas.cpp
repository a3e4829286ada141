/*
 * Rasterises overlay quads into an RGBA image in memory, which can then be written as a PNG. The
 * constructor fills the image with the clear colour, and each drawQuad() blends over what is
 * already there, so call order decides what ends up on top. Quad coordinates have y pointing up,
 * while image rows are stored top first.
 */
#include "engine/ui/CpuCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/PngFile.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Bilinear filter; `img` must not be empty, or the clamps get an upper bound of -1. With width 2,
// u = 0.5 gives fx = 0.5, an even mix of columns 0 and 1; u = 0 gives fx = -0.5, clamped to column
// 0 alone.
Vec4 sample(const Image& img, float u, float v) {
    // uv (0, 0) is the bottom-left corner; rows are stored top first.
    const float fx = std::clamp(u, 0.0f, 1.0f) * float(img.width) - 0.5f;
    const float fy = (1.0f - std::clamp(v, 0.0f, 1.0f)) * float(img.height) - 0.5f;
    const int x0 = std::clamp(int(std::floor(fx)), 0, img.width - 1);
    const int y0 = std::clamp(int(std::floor(fy)), 0, img.height - 1);
    const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float tx = std::clamp(fx - float(x0), 0.0f, 1.0f), ty = std::clamp(fy - float(y0), 0.0f, 1.0f);
    auto px = [&](int x, int y) {
        const uint8_t* p = img.pixel(x, y);
        return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    };
    return glm::mix(glm::mix(px(x0, y0), px(x1, y0), tx), glm::mix(px(x0, y1), px(x1, y1), tx), ty);
}
}  // namespace

CpuCanvas::CpuCanvas(int width, int height, const Vec4& clearColor) {
    image_.width = std::max(1, width);
    image_.height = std::max(1, height);
    image_.rgba.resize(size_t(image_.width) * size_t(image_.height) * 4);
    const Vec4 c = glm::clamp(clearColor, Vec4(0), Vec4(1)) * 255.0f;
    for (size_t i = 0; i < image_.rgba.size(); i += 4)
        for (int k = 0; k < 4; ++k) image_.rgba[i + size_t(k)] = uint8_t(std::lround(c[k]));
}

void CpuCanvas::drawQuad(const Vec4& rect, const Vec4& color, const Texture* texture, const Vec4& uv) {
    // Negated so that NaN sizes are rejected too.
    if (!(rect.z > 0 && rect.w > 0)) return;
    const Image* tex = texture != nullptr && !texture->image().empty() ? &texture->image() : nullptr;
    // Rounds outwards and clips to the image; the centre test below decides. For x = 1.6 and width
    // 2 the loop visits columns 1 to 3 and fills 2 and 3.
    const int x0 = std::max(0, int(std::floor(rect.x))), x1 = std::min(image_.width, int(std::ceil(rect.x + rect.z)));
    const int y0 = std::max(0, int(std::floor(rect.y))), y1 = std::min(image_.height, int(std::ceil(rect.y + rect.w)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Pixel centres inside the rectangle are covered.
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            if (cx < rect.x || cx >= rect.x + rect.z || cy < rect.y || cy >= rect.y + rect.w) continue;
            Vec4 src = color;
            if (tex != nullptr) {
                const float s = (cx - rect.x) / rect.z, t = (cy - rect.y) / rect.w;
                src *= sample(*tex, uv.x + (uv.z - uv.x) * s, uv.y + (uv.w - uv.y) * t);
            }
            src = glm::clamp(src, Vec4(0), Vec4(1));
            // Flips y: in an image 4 high, y = 0 lands in row 3.
            uint8_t* d = image_.pixel(x, image_.height - 1 - y);
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t(std::lround(src[k] * 255.0f * src.a + float(d[k]) * (1.0f - src.a)));
            // Coverage accumulates: alpha 0.5 over 0 stores 128, and over 255 stays 255.
            d[3] = uint8_t(std::lround(std::min(255.0f, src.a * 255.0f + float(d[3]) * (1.0f - src.a))));
        }
    }
}

bool CpuCanvas::writePng(const std::string& path) const { return engine::writePng(image_, path); }

}  // namespace engine
