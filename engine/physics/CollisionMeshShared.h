#pragma once

// Private to engine/physics: the library's view of a CollisionMesh.

#include <memory>

#include <btBulletCollisionCommon.h>

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshTree.h"

namespace engine {

struct CollisionMesh::Shared {
    btTriangleIndexVertexArray triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<physics_detail::MeshTree> tree;  // the shape's user pointer (MeshTree::find)
};

}  // namespace engine
