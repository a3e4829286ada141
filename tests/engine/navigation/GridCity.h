#pragma once

#include "engine/navigation/NavMesh.h"

namespace testing_support {

// A square city of blocks: walkable ground over the whole square and a building standing
// on every block, so that the streets between them form one connected grid.
struct GridCity {
    float size = 1000;          // m, edge of the square, from the origin along +X and +Z
    float block = 30;           // m, edge of a building
    float street = 8;           // m, gap between buildings
    float buildingHeight = 12;  // m

    engine::NavMeshGeometry geometry() const {
        engine::NavMeshGeometry g;
        addQuad(g, 0, 0, size, size, 0, engine::kNavAreaWalkable);
        for (float x = street; x + block <= size - street; x += block + street)
            for (float z = street; z + block <= size - street; z += block + street)
                addBox(g, {x, 0, z}, {x + block, buildingHeight, z + block});
        return g;
    }

    // Streets between blocks, along each axis.
    int streets() const { return int((size - street) / (block + street)) + 1; }
    // The middle of the crossing of street i along X with street j along Z (wrapping round).
    engine::Vec3 crossing(int i, int j) const {
        const float pitch = block + street;
        return {0.5f * street + pitch * float(i % streets()), 0, 0.5f * street + pitch * float(j % streets())};
    }

    static void addQuad(engine::NavMeshGeometry& g, float x0, float z0, float x1, float z1, float y, int area) {
        const auto b = uint32_t(g.vertices.size());
        g.vertices.emplace_back(x0, y, z0);
        g.vertices.emplace_back(x1, y, z0);
        g.vertices.emplace_back(x1, y, z1);
        g.vertices.emplace_back(x0, y, z1);
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) g.indices.push_back(b + i);
        g.areas.push_back(area);
        g.areas.push_back(area);
    }

    static void addBox(engine::NavMeshGeometry& g, const engine::Vec3& lo, const engine::Vec3& hi) {
        const auto b = uint32_t(g.vertices.size());
        for (int i = 0; i < 8; ++i)
            g.vertices.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces) {
            for (int k : {0, 1, 2, 0, 2, 3}) g.indices.push_back(b + f[k]);
            g.areas.push_back(engine::kNavAreaNotWalkable);
            g.areas.push_back(engine::kNavAreaNotWalkable);
        }
    }
};

}  // namespace testing_support
