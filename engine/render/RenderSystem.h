#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Image.h"
#include "engine/core/Math.h"
#include "engine/core/WorldSystem.h"
#include "engine/render/Texture.h"

namespace engine {

class World;
class Scene;

enum class RenderMode {
    Window,     // an SDL window with a GL 3.3 core context
    Offscreen,  // no display: EGL (surfaceless) into a framebuffer, for tests and screenshots
    None,       // no GL at all: visibility, cameras and particles still run
};

// Settings of the render system; units in the comments.
struct RenderSettings {
    RenderMode mode = RenderMode::None;
    int width = 1280;                  // px, window or offscreen frame
    int height = 720;                  // px
    std::string title = "City Drive";  // window title
    bool resizable = true;             // the window may be resized by the user
    // Offscreen only: draw every frame (tests), or only the frames that asked for a
    // capture (headless game runs stay fast).
    bool drawEveryFrame = true;
    Vec3 ambientColor{0.42f, 0.45f, 0.5f};  // light every surface gets, times the sun's ambient
    bool fog = false;
    Vec4 fogColor{0.62f, 0.7f, 0.8f, 1};
    float fogStart = 150;  // m
    float fogEnd = 600;    // m
};

// What an overlay may draw with: the 3D view is finished, the frame's framebuffer is
// bound, the GL context is current and the viewport covers the whole frame. An overlay
// may also make GL calls of its own (the GUI's backend does); the render system sets
// every piece of GL state it relies on before each of its own draws, and blending,
// depth test and culling are left off for overlays.
class OverlayCanvas {
public:
    virtual ~OverlayCanvas() = default;
    virtual int width() const = 0;   // framebuffer size in pixels
    virtual int height() const = 0;
    // A screen-space rectangle in pixels, origin bottom-left: (x, y, width, height),
    // tinted by `color` (r, g, b, a, blended by alpha). With a texture, `uv` is the
    // part of it shown (u0, v0, u1, v1; v up). A null texture draws plain colour.
    virtual void drawQuad(const Vec4& rect, const Vec4& color, const Texture* texture = nullptr,
                          const Vec4& uv = Vec4(0, 0, 1, 1)) = 0;
    // The GL texture name of `texture`, uploaded now if needed (0 when it cannot be):
    // for a GUI that draws textures itself (a map camera's render texture, live).
    virtual uint32_t textureHandle(const Texture& texture) = 0;
};

// Draws the scene: every frame's render phase steps the particle systems, runs the
// visibility pass, draws the enabled cameras in depth order and, in the marker view
// (WorldOptions::markers), the frame's editor markers over them (Gizmos); endFrame, after the GUI
// pass, draws the overlays in the order added and presents (swap, or read back a
// requested capture), so that what the GUI pass drew lands in the same frame and in
// screenshots.
//
// Add with world.addSystem<RenderSystem>(world, settings). When the wanted mode cannot be
// had (no display for a window, no EGL for offscreen) it falls back, Window to Offscreen
// to None, and logs why; mode() says what it got. All calls: main thread.
class RenderSystem : public WorldSystem {
public:
    using Overlay = std::function<void(OverlayCanvas&)>;

    RenderSystem(World& world, RenderSettings settings = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    RenderMode mode() const { return mode_; }
    // Whether the frame being made draws: always in a window, offscreen when every frame
    // draws or this one is captured, never without drawing.
    bool shouldDraw() const;
    const RenderSettings& settings() const { return settings_; }
    RenderSettings& settings() { return settings_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // An overlay runs after the 3D view of every drawn frame; returns an id for removal.
    int addOverlay(Overlay overlay);
    void removeOverlay(int id);

    // The SDL window (SDL_Window*) for the GUI's platform backend, and the GL context
    // (SDL_GLContext, or the EGL context offscreen); nullptr when there is none.
    void* nativeWindow() const;
    void* nativeGlContext() const;

    // Asks for the frame now being made (or the next one) to be read back when it is
    // presented. Offscreen with drawEveryFrame off, it also makes that frame draw.
    void requestCapture();
    // The last captured frame (rows top first), if any.
    const std::optional<Image>& capturedFrame() const { return captured_; }
    // Writes the last captured frame as PNG; false (and a log line) when there is none
    // or the file cannot be written.
    bool writeCapture(const std::string& pngPath) const;
    // Draws the scene now and reads it back, keeping it as the captured frame: empty
    // without GL.
    Image renderNow();
    // Reads a render texture's pixels back (rows top first); empty without GL or before
    // its camera drew.
    Image readTexture(const RenderTexture& texture);

    // Called by the platform layer when the window's drawable size changes.
    void resize(int width, int height);
    // Frames drawn so far, and draw calls of the last frame (renderers × materials).
    uint64_t framesDrawn() const { return framesDrawn_; }
    int drawCalls() const { return drawCalls_; }

    void beforeMarkers() override;
    void render() override;
    void endFrame() override;

private:
    struct Impl;
    void drawFrame();
    void drawOverlays();

    World& world_;
    RenderSettings settings_;
    RenderMode mode_ = RenderMode::None;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Impl> impl_;
    std::optional<Image> captured_;
    bool captureRequested_ = false;
    bool drewThisFrame_ = false;
    uint64_t framesDrawn_ = 0;
    int drawCalls_ = 0;
};

}  // namespace engine
