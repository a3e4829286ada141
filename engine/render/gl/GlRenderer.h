#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"

namespace engine {
class Camera;
class Mesh;
class Material;
class RenderRegistry;
class Texture;
class RenderTexture;
}  // namespace engine

namespace engine::gl {

// Draws a scene's cameras, particles, markers and overlay quads with GL 3.3 core into a
// frame buffer of its own, which is then shown in the window or read back. Needs its
// context current for every call. Private to engine/render.
class GlRenderer : public OverlayCanvas {
public:
    struct FrameSettings {
        Vec3 ambient{0.4f};
        bool fog = false;
        Vec4 fogColor{0.6f, 0.7f, 0.8f, 1};
        float fogStart = 150, fogEnd = 600;
    };

    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Makes the frame buffer `width` × `height` with `samples` multisamples (0: none).
    void beginFrame(int width, int height, int samples, uint64_t frame);
    // Draws every enabled camera of the registry in depth order; returns draw calls made.
    int drawCameras(RenderRegistry& registry, const FrameSettings& settings);
    // Binds the frame buffer for overlays with the state OverlayCanvas promises.
    void beginOverlays();
    // Resolves multisampling; then either shows the frame in the window's default
    // framebuffer (of `windowWidth` × `windowHeight`) or leaves it for readFrame().
    void endFrame();
    void blitToWindow(int windowWidth, int windowHeight);
    Image readFrame();
    Image readTexture(const RenderTexture& texture);

    int width() const override { return width_; }
    int height() const override { return height_; }
    void drawQuad(const Vec4& rect, const Vec4& color, const Texture* texture, const Vec4& uv) override;
    uint32_t textureHandle(const Texture& texture) override;

private:
    struct GpuMesh;
    struct GpuTexture;
    struct Target;
    struct Program;
    struct DrawItem;
    // What the draws of a frame need to know of each of its lights to skip those out of reach.
    struct LightReach {
        bool everywhere;  // directional
        Vec3 position;
        float range;
    };

    GpuMesh* upload(const Mesh& mesh);
    GpuTexture* upload(const Texture& texture);
    void drawCamera(Camera& cam, RenderRegistry& registry, const FrameSettings& settings, int& calls);
    // The frame's editor markers (GizmoDrawList) over the picture of `cam`.
    void drawMarkers(const Camera& cam, int& calls);
    // Streams `verts` (kFloatsPerVertex floats each) and draws them as `primitive`.
    void drawVertices(unsigned primitive, const std::vector<float>& verts);
    void bindMaterial(const Material& m, const Camera& cam);
    void evictUnused();
    Image readBound(int width, int height);

    std::unique_ptr<Program> lit_, quad_;
    std::unordered_map<uint64_t, std::unique_ptr<GpuMesh>> meshes_;
    std::unordered_map<uint64_t, std::unique_ptr<GpuTexture>> textures_;
    std::unique_ptr<Target> frame_;     // what cameras and overlays draw into
    std::unique_ptr<Target> resolved_;  // single-sample copy when multisampling
    unsigned dynamicVao_ = 0, dynamicVbo_ = 0;
    unsigned whiteTexture_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    uint64_t frame_number_ = 0;
    std::vector<LightReach> lightReach_;  // the frame's lights, in the shader's order
};

}  // namespace engine::gl
