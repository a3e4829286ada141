#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Triangles for mesh colliders, in object space, shared by every collider that uses them.
// Immutable once made; the search tree is built on first use.
class CollisionMesh {
public:
    // Null, with the reason in `error`, when there are no triangles, the index count is not
    // a multiple of 3, an index is out of range or a vertex is not finite.
    static std::shared_ptr<const CollisionMesh> create(std::vector<Vec3> vertices,
                                                       std::vector<uint32_t> indices,
                                                       std::string* error = nullptr);
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    size_t triangleCount() const { return indices_.size() / 3; }

    // The physics library's view of the triangles (engine/physics only).
    struct Shared;
    Shared& shared() const;

private:
    CollisionMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    std::vector<Vec3> vertices_;
    std::vector<uint32_t> indices_;
    mutable std::unique_ptr<Shared> shared_;
};

}  // namespace engine
