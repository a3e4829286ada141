/*
 * Creates child objects in the parent's scene and attaches renderers to them, with the mesh built
 * from a MeshBuilder and named after its object.
 */
#include "content/models/ModelParts.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content::model_parts {

engine::Mat4 at(const engine::Vec3& p) { return glm::translate(engine::Mat4(1), p); }

engine::GameObject& child(engine::GameObject& parent, const std::string& name,
                          const engine::Vec3& localPosition, const engine::Quat& localRotation) {
    engine::GameObject& o = parent.scene().createObject(name, &parent.transform());
    // Only the layer is taken over from the parent here; a tag has to be set separately.
    o.setLayer(parent.layer());
    o.transform().setLocalPositionAndRotation(localPosition, localRotation);
    return o;
}

void draw(engine::GameObject& object, const MeshBuilder& mesh, std::shared_ptr<engine::Material> material) {
    auto& r = object.addComponent<engine::MeshRenderer>();
    // Later additions to the builder need another build().
    r.setMesh(mesh.build(object.name()));
    r.setSharedMaterial(std::move(material));
}

}  // namespace content::model_parts
