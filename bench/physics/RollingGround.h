#pragma once

// The physics benchmarks' ground: a gently rolling grid, so that casts meet sloped
// triangles, as our mesh collider takes it and as the library's own mesh shape.

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace bench {

// 2 * cells * cells triangles over extent x extent metres about the origin.
struct RollingGround {
    std::vector<engine::Vec3> vertices;
    std::vector<uint32_t> indices;
    RollingGround(int cells, float extent) {
        const float step = extent / float(cells);
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x) {
                const float px = -extent / 2 + float(x) * step, pz = -extent / 2 + float(z) * step;
                vertices.push_back({px, 0.15f * std::sin(px * 0.3f) * std::cos(pz * 0.2f), pz});
            }
        const auto row = uint32_t(cells + 1);
        for (uint32_t z = 0; z < uint32_t(cells); ++z)
            for (uint32_t x = 0; x < uint32_t(cells); ++x) {
                const uint32_t i = z * row + x;
                indices.insert(indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
            }
    }
};

// The ground as the library's triangle mesh shape, with its tree (it reads the ground's
// arrays, which must outlive it).
struct LibraryGround {
    btTriangleIndexVertexArray triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    explicit LibraryGround(const RollingGround& data) {
        btIndexedMesh part;
        part.m_numTriangles = int(data.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = int(data.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(data.vertices.data());
        part.m_vertexStride = sizeof(engine::Vec3);
        triangles.addIndexedMesh(part, PHY_INTEGER);
        shape = std::make_unique<btBvhTriangleMeshShape>(&triangles, true, true);
    }
};

}  // namespace bench
