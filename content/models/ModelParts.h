#pragma once

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "content/models/MeshBuilder.h"

namespace engine {
class Material;
}

namespace content {

// Small steps every model builder takes.
namespace model_parts {
// A translation matrix, for placing pieces inside one merged mesh.
engine::Mat4 at(const engine::Vec3& p);
// A new child object on the parent's layer, at a local pose.
engine::GameObject& child(engine::GameObject& parent, const std::string& name,
                          const engine::Vec3& localPosition,
                          const engine::Quat& localRotation = engine::math::identity());
// Gives the object a renderer with the built mesh (named after the object) and a material.
void draw(engine::GameObject& object, const MeshBuilder& mesh, std::shared_ptr<engine::Material> material);
}  // namespace model_parts

}  // namespace content
