/*
 * Drives the drawing of a world's frames and settles for a lesser mode when no graphics context
 * can be made. render steps the particles and, if the frame is to be drawn, runs the visibility
 * pass and draws the cameras; endFrame later adds the overlays, reads back a requested capture and
 * presents. drewThisFrame_ links the two, so endFrame does nothing after an undrawn frame.
 * renderNow draws and captures in one call, without stepping particles or swapping.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/GizmoDrawList.h"
#include "engine/render/Gizmos.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PngFile.h"
#include "engine/render/Cursor.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

// Keeps the GL types out of the header. The renderer is declared after the context so that default
// destruction, too, releases it first.
struct RenderSystem::Impl {
    std::vector<std::pair<int, Overlay>> overlays;
    int nextOverlay = 1;
    std::unique_ptr<gl::GlContext> context;
    std::unique_ptr<gl::GlRenderer> renderer;
};

RenderSystem::RenderSystem(World& world, RenderSettings settings)
    : world_(world), settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
    width_ = std::clamp(settings_.width, 1, 8192);
    height_ = std::clamp(settings_.height, 1, 8192);
    std::string error;
    if (settings_.mode == RenderMode::Window) {
        impl_->context = gl::GlContext::createWindow(settings_.title, width_, height_, settings_.resizable, error);
        if (!impl_->context) Log::warning("render: " + error + "; drawing offscreen instead");
    }
    // Reached for offscreen mode and for a window that could not be created. If this fails as
    // well, mode_ stays None and the renderer stays null, which the drawing functions check.
    if (!impl_->context && settings_.mode != RenderMode::None) {
        impl_->context = gl::GlContext::createOffscreen(error);
        if (!impl_->context) Log::warning("render: " + error + "; running without drawing");
    }
    if (impl_->context) {
        // Taken from the context, not from the settings, because the fallback may have produced
        // another kind.
        mode_ = impl_->context->kind() == gl::GlContext::Kind::Window ? RenderMode::Window : RenderMode::Offscreen;
        impl_->renderer = std::make_unique<gl::GlRenderer>();
        int w = 0, h = 0;
        // The real drawable can differ from the size asked for, as on high-density displays, so
        // its pixel size replaces the requested one.
        if (impl_->context->drawableSize(w, h)) {
            width_ = w;
            height_ = h;
        }
    }
    world_.input().setScreenSize(width_, height_);
    if (world_.options().markers) Gizmos::setEnabled(true);
}

RenderSystem::~RenderSystem() {
    if (world_.options().markers) Gizmos::setEnabled(false);
    // GL objects go while their context is still current.
    if (impl_->context) impl_->context->makeCurrent();
    impl_->renderer.reset();
    impl_->context.reset();
}

int RenderSystem::addOverlay(Overlay overlay) {
    // Ids count up from 1 and are not reused, so a stale id cannot remove a later overlay.
    const int id = impl_->nextOverlay++;
    impl_->overlays.emplace_back(id, std::move(overlay));
    return id;
}

void RenderSystem::removeOverlay(int id) {
    auto& list = impl_->overlays;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& o) { return o.first == id; }), list.end());
}

void* RenderSystem::nativeWindow() const { return impl_->context ? impl_->context->nativeWindow() : nullptr; }
void* RenderSystem::nativeGlContext() const { return impl_->context ? impl_->context->nativeContext() : nullptr; }

void RenderSystem::requestCapture() { captureRequested_ = true; }

bool RenderSystem::writeCapture(const std::string& pngPath) const {
    if (!captured_ || captured_->empty()) {
        Log::error("render: no frame was captured, so " + pngPath + " was not written");
        return false;
    }
    const Image& img = *captured_;
    if (!writePng(img, pngPath)) {
        Log::error("render: cannot write " + pngPath);
        return false;
    }
    return true;
}

Image RenderSystem::renderNow() {
    if (!impl_->renderer) return Image{};
    RenderRegistry::of(world_.scene()).updateVisibility(world_.time().frameCount());
    drawFrame();
    drawOverlays();
    impl_->renderer->endFrame();
    captured_ = impl_->renderer->readFrame();
    captureRequested_ = false;
    // drawFrame has set this flag; clearing it keeps endFrame from adding the overlays and
    // presenting this frame a second time.
    drewThisFrame_ = false;
    return *captured_;
}

Image RenderSystem::readTexture(const RenderTexture& texture) {
    if (!impl_->renderer) return Image{};
    impl_->context->makeCurrent();
    return impl_->renderer->readTexture(texture);
}

void RenderSystem::resize(int width, int height) {
    // A size with a zero or negative side is ignored and the previous one kept. Large sides are
    // capped separately: 9000 by 500 becomes 8192 by 500.
    if (width <= 0 || height <= 0) return;
    width_ = std::min(width, 8192);
    height_ = std::min(height, 8192);
    world_.input().setScreenSize(width_, height_);
}

bool RenderSystem::shouldDraw() const {
    if (!impl_->renderer) return false;
    return mode_ == RenderMode::Window || settings_.drawEveryFrame || captureRequested_;
}

void RenderSystem::render() {
    Scene& scene = world_.scene();
    RenderRegistry& reg = RenderRegistry::of(scene);
    // Copy: a system may be disabled by another one's step. Idle systems are left alone:
    // their step would change nothing.
    const auto systems = reg.steppedParticleSystems();
    for (ParticleSystem* p : systems) p->simulate(world_.time().deltaTime());
    // Runs once all steps are done, since a step can remove a system's last particle and so make
    // it idle.
    reg.settleParticleSystems();
    drewThisFrame_ = false;
    // The visibility pass is for drawing: a frame that draws nothing skips it (a renderer
    // asked whether it is visible runs it then, see MeshRenderer::isVisible).
    if (shouldDraw()) {
        reg.updateVisibility(world_.time().frameCount());
        drawFrame();
    }
    // Cleared even when nothing was drawn, so that entries from a skipped frame do not carry over
    // into the next.
    GizmoDrawList::clear();
}

void RenderSystem::beforeMarkers() { Gizmos::reset(); }

void RenderSystem::drawFrame() {
    gl::GlContext& ctx = *impl_->context;
    ctx.makeCurrent();
    int w = 0, h = 0;
    // Checked before beginFrame, so that the frame is begun at the current drawable size; resize
    // also passes the new size to the input.
    if (ctx.drawableSize(w, h) && (w != width_ || h != height_)) resize(w, h);
    ctx.setSwapInterval(QualitySettings::vSyncCount());
    ctx.setCursorVisible(Cursor::visible());
    gl::GlRenderer& r = *impl_->renderer;
    // Multisampling is for the window; screenshots and tests read exact pixels.
    r.beginFrame(width_, height_, mode_ == RenderMode::Window ? QualitySettings::antiAliasing() : 0,
                 world_.time().frameCount());
    gl::GlRenderer::FrameSettings fs;
    fs.ambient = settings_.ambientColor;
    fs.fog = settings_.fog;
    fs.fogColor = settings_.fogColor;
    fs.fogStart = settings_.fogStart;
    fs.fogEnd = settings_.fogEnd;
    // A registry exists only once the scene has a render component.
    if (RenderRegistry* reg = RenderRegistry::find(world_.scene()))
        drawCalls_ = r.drawCameras(*reg, fs);
    else
        drawCalls_ = 0;
    drewThisFrame_ = true;
    ++framesDrawn_;
}

void RenderSystem::drawOverlays() {
    gl::GlRenderer& r = *impl_->renderer;
    r.beginOverlays();
    const auto overlays = impl_->overlays;  // an overlay may remove itself
    // Because this walks a copy, an overlay removed by an earlier one still runs in this frame,
    // and one added meanwhile first runs in the next.
    for (const auto& [id, overlay] : overlays) {
        overlay(r);
        // An overlay may have changed GL state with calls of its own, so the state is set up again
        // for the next one.
        r.beginOverlays();
    }
}

void RenderSystem::endFrame() {
    if (!drewThisFrame_) return;
    gl::GlRenderer& r = *impl_->renderer;
    // Other code may have made a different context current since render.
    impl_->context->makeCurrent();
    // Overlays go on last, so that what the GUI pass of this frame drew is in this frame.
    drawOverlays();
    r.endFrame();
    if (captureRequested_) {
        // Read back after the overlays and before the swap, so the capture contains the overlays
        // too.
        captured_ = r.readFrame();
        captureRequested_ = false;
    }
    if (mode_ == RenderMode::Window) r.blitToWindow(width_, height_);
    impl_->context->swap();
}

}  // namespace engine
