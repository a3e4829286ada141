#include "engine/render/RenderSystem.h"

// Private to this file: other engine parts compile their own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/GizmoLines.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

struct RenderSystem::Impl {
    std::vector<std::pair<int, Overlay>> overlays;
    int nextOverlay = 1;
};

RenderSystem::RenderSystem(World& world, RenderSettings settings)
    : world_(world), settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
    width_ = std::max(1, settings_.width);
    height_ = std::max(1, settings_.height);
    if (settings_.mode != RenderMode::None) Log::warning("render: no GL backend yet, running without drawing");
    mode_ = RenderMode::None;
    world_.input().setScreenSize(width_, height_);
}

RenderSystem::~RenderSystem() = default;

int RenderSystem::addOverlay(Overlay overlay) {
    const int id = impl_->nextOverlay++;
    impl_->overlays.emplace_back(id, std::move(overlay));
    return id;
}

void RenderSystem::removeOverlay(int id) {
    auto& list = impl_->overlays;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& o) { return o.first == id; }), list.end());
}

void* RenderSystem::nativeWindow() const { return nullptr; }
void* RenderSystem::nativeGlContext() const { return nullptr; }

void RenderSystem::requestCapture() { captureRequested_ = true; }

bool RenderSystem::writeCapture(const std::string& pngPath) const {
    if (!captured_ || captured_->empty()) {
        Log::error("render: no frame was captured, so " + pngPath + " was not written");
        return false;
    }
    const Image& img = *captured_;
    if (!stbi_write_png(pngPath.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        Log::error("render: cannot write " + pngPath);
        return false;
    }
    return true;
}

Image RenderSystem::renderNow() { return Image{}; }
Image RenderSystem::readTexture(const RenderTexture&) { return Image{}; }

void RenderSystem::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    world_.input().setScreenSize(width, height);
}

bool RenderSystem::shouldDraw() const { return false; }

void RenderSystem::render() {
    Scene& scene = world_.scene();
    RenderRegistry& reg = RenderRegistry::of(scene);
    // Copy: a system may be disabled by another one's step.
    const auto systems = reg.particleSystems();
    for (ParticleSystem* p : systems) p->simulate(world_.time().deltaTime());
    reg.updateVisibility(world_.time().frameCount());
    drewThisFrame_ = false;
    if (shouldDraw()) drawFrame();
    GizmoLines::clear();
}

void RenderSystem::drawFrame() {}

void RenderSystem::endFrame() {}

}  // namespace engine
