#pragma once

#include "engine/navigation/NavMesh.h"

namespace testing_support {

// A square city of blocks: walkable ground over the whole square and a building standing
// on every block, so that the streets between them form one connected grid.
struct GridCity {
    float size = 1000;          // m, edge of the square, from the origin along +X and +Z
    float block = 40;           // m, edge of a building
    float street = 10;          // m, gap between buildings
    float buildingHeight = 12;  // m

    engine::NavMeshGeometry geometry() const {
        engine::NavMeshGeometry g;
        addQuad(g, 0, 0, size, size, 0, engine::kNavAreaWalkable);
        for (float x = street; x + block <= size - street; x += block + street)
            for (float z = street; z + block <= size - street; z += block + street)
                addBox(g, {x, 0, z}, {x + block, buildingHeight, z + block});
        return g;
    }

    static void addQuad(engine::NavMeshGeometry& g, float x0, float z0, float x1, float z1, float y, int area) {
        const auto b = uint32_t(g.vertices.size());
        g.vertices.insert(g.vertices.end(), {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}});
        g.indices.insert(g.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
        g.areas.insert(g.areas.end(), {area, area});
    }

    static void addBox(engine::NavMeshGeometry& g, const engine::Vec3& lo, const engine::Vec3& hi) {
        const auto b = uint32_t(g.vertices.size());
        for (int i = 0; i < 8; ++i)
            g.vertices.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces) {
            g.indices.insert(g.indices.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
            g.areas.insert(g.areas.end(), {engine::kNavAreaNotWalkable, engine::kNavAreaNotWalkable});
        }
    }
};

}  // namespace testing_support
