#pragma once

// Private to engine/physics: the library's view of a CollisionMesh.

#include <memory>

#include <btBulletCollisionCommon.h>

#include "engine/physics/CollisionMesh.h"

namespace engine {

struct CollisionMesh::Shared {
    btTriangleIndexVertexArray triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

}  // namespace engine
