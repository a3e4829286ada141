/*
 * Connects a renderer's mesh and materials to its scene's RenderRegistry. registryIndex_ is
 * negative while the renderer is not listed, and mesh changes, visibility queries and destruction
 * check it before they turn to the registry.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::setMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    if (registryIndex_ >= 0) RenderRegistry::of(scene()).meshChanged(*this);
}

void MeshRenderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    // The new list is shared again, so the next materials() call makes fresh copies.
    instanced_ = false;
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    // A static null pointer, because the function returns a reference even when the list is empty.
    static const std::shared_ptr<Material> none;
    return materials_.empty() ? none : materials_.front();
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    setSharedMaterials({std::move(material)});
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    if (!instanced_) {
        for (auto& m : materials_)
            if (m) m = m->instance();
        instanced_ = true;
    }
    return materials_;
}

Material* MeshRenderer::material() {
    const auto& list = materials();
    // The result is also null when the first entry is null.
    return list.empty() ? nullptr : list.front().get();
}

Aabb MeshRenderer::bounds() const {
    if (!mesh_) return Aabb{};
    return mesh_->bounds().transformed(transform().localToWorld());
}

bool MeshRenderer::isVisible() const {
    if (registryIndex_ < 0) return false;
    RenderRegistry& reg = RenderRegistry::of(scene());
    // Without a render system that draws, nothing runs the pass each frame: run it when asked.
    const uint64_t frame = time().frameCount();
    const RenderSystem* rs = world().system<RenderSystem>();
    // The frame check keeps several queries in one frame from repeating the pass.
    if ((rs == nullptr || !rs->shouldDraw()) && !reg.visibilityRanFor(frame)) reg.updateVisibility(frame);
    return reg.visible(*this);
}

void MeshRenderer::onEnable() { RenderRegistry::of(scene()).add(*this); }
void MeshRenderer::onDisable() { RenderRegistry::of(scene()).remove(*this); }
void MeshRenderer::onDestroy() {
    if (registryIndex_ >= 0) RenderRegistry::of(scene()).remove(*this);
}

}  // namespace engine
