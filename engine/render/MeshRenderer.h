#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Aabb.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// Draws a mesh at its object's pose with one or more materials. With several materials
// and one mesh, every material draws the whole mesh (layered passes); a renderer draws
// nothing while it is disabled, its object is inactive, or it has no mesh.
//
// Materials are shared by default (sharedMaterials). The first call of materials() or
// material() gives the renderer its own copies, so that changing one car's colour
// changes only that car; later calls return the same copies.
class MeshRenderer : public Component {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<Mesh> mesh);

    // The materials as set, shared with other renderers.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    const std::shared_ptr<Material>& sharedMaterial() const;  // the first, or nullptr
    void setSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own instances (made on first use); null entries stay null.
    const std::vector<std::shared_ptr<Material>>& materials();
    // The first own instance, or nullptr when the renderer has no material.
    Material* material();
    bool hasInstances() const { return instanced_; }

    // World-space box around the mesh at the object's pose (empty without a mesh).
    Aabb bounds() const;
    // Seen by at least one enabled camera whose culling mask includes this object's layer,
    // as of the latest visibility pass (every frame's render phase). Works the same with
    // no GL: a world without a render system runs the pass when asked. False while the
    // renderer is disabled or has no mesh.
    bool isVisible() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class RenderRegistry;
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    bool instanced_ = false;
    int registryIndex_ = -1;
};

}  // namespace engine
