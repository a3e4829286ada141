/*
 * Takes shared ownership of a mesh, then announces the changed shape.
 */
#include "engine/physics/MeshCollider.h"

namespace engine {

void MeshCollider::setMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}

}  // namespace engine
