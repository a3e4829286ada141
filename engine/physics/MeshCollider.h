#pragma once

#include <memory>

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/Collider.h"

namespace engine {

// A static triangle mesh (roads, buildings, the ground). It follows its object when the
// object is moved but never takes part in a body's shape: under a rigid body it stays a
// static collider of its own (a warning says so once).
class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}

    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    // Null removes the shape (the collider then touches nothing).
    void setMesh(std::shared_ptr<const CollisionMesh> mesh);

private:
    std::shared_ptr<const CollisionMesh> mesh_;
};

}  // namespace engine
