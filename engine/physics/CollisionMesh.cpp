/*
 * Checks triangle lists and, on the first call of shared(), wraps them for Bullet. The wrapper
 * points into the mesh's own vectors instead of copying them, so the mesh must outlive any use of
 * the shape. That first call fills shared_ without a lock, although the method is const.
 */
#include "engine/physics/CollisionMesh.h"

#include "engine/physics/CollisionMeshShared.h"

namespace engine {

std::shared_ptr<const CollisionMesh> CollisionMesh::create(std::vector<Vec3> vertices,
                                                           std::vector<uint32_t> indices,
                                                           std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<const CollisionMesh> {
        if (error != nullptr) *error = why;
        return nullptr;
    };
    if (indices.empty()) return fail("collision mesh has no triangles");
    if (indices.size() % 3 != 0)
        return fail("collision mesh index count " + std::to_string(indices.size()) + " is not a multiple of 3");
    for (size_t i = 0; i < vertices.size(); ++i)
        if (!math::isFinite(vertices[i]))
            return fail("collision mesh vertex " + std::to_string(i) + " is not finite");
    // With no vertices at all, the first index already fails, as 0 >= 0.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= vertices.size())
            return fail("collision mesh index " + std::to_string(i) + " (" + std::to_string(indices[i]) +
                        ") is out of range of " + std::to_string(vertices.size()) + " vertices");
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const CollisionMesh>(new CollisionMesh(std::move(vertices), std::move(indices)));
}

CollisionMesh::CollisionMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {}

// Defined here because deleting shared_ needs the complete Shared type, which the header only
// declares.
CollisionMesh::~CollisionMesh() = default;

CollisionMesh::Shared& CollisionMesh::shared() const {
    if (!shared_) {
        auto s = std::make_unique<Shared>();
        btIndexedMesh part;
        part.m_numTriangles = int(triangleCount());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
        // One triangle is three consecutive indices, 12 bytes.
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = int(vertices_.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
        part.m_vertexStride = sizeof(Vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        s->triangles.addIndexedMesh(part, PHY_INTEGER);
        // The two flags ask for quantized box compression and for the tree to be built at once.
        s->shape = std::make_unique<btBvhTriangleMeshShape>(&s->triangles, true, true);
        s->tree = physics_detail::MeshTree::of(*s->shape);
        s->shape->setUserPointer(s->tree.get());
        // Stored last, so an exception while building leaves shared_ empty and the next call
        // starts afresh.
        shared_ = std::move(s);
    }
    return *shared_;
}

}  // namespace engine
