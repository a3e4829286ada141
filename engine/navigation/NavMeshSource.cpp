/*
 * Turns a box or a triangle list in object space into world-space triangles appended to shared
 * buffers. The setters choose the shape and store its data; appendWorldTriangles reads them with
 * the object's transform at the time of the call, so later changes do not reach triangles already
 * appended.
 */
#include "engine/navigation/NavMeshSource.h"

#include <array>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void NavMeshSource::setBox(const Vec3& boxCenter, const Vec3& boxSize) {
    shape = Shape::Box;
    center = boxCenter;
    size = boxSize;
}

void NavMeshSource::setTriangles(std::vector<Vec3> objectVertices, std::vector<uint32_t> triangleIndices) {
    shape = Shape::Triangles;
    vertices = std::move(objectVertices);
    indices = std::move(triangleIndices);
}

namespace {

// The 12 triangles of a box of half size 1 centred on the origin. The mesh builder takes
// either winding as the same surface, so faces are not ordered by side.
constexpr std::array<std::array<int, 3>, 8> kBoxCorners{{
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
}};
constexpr std::array<uint32_t, 36> kBoxTriangles{
    0, 2, 1, 0, 3, 2,  // -Z
    4, 5, 6, 4, 6, 7,  // +Z
    0, 4, 7, 0, 7, 3,  // -X
    1, 2, 6, 1, 6, 5,  // +X
    3, 7, 6, 3, 6, 2,  // +Y
    0, 1, 5, 0, 5, 4,  // -Y
};

}  // namespace

void NavMeshSource::appendWorldTriangles(std::vector<Vec3>& worldVertices,
                                         std::vector<uint32_t>& triangleIndices) const {
    const Transform& t = gameObject().transform();
    // Taken before anything is appended: this source's indices count from 0, so with 8 vertices
    // already present its vertex 2 becomes 10.
    const auto base = uint32_t(worldVertices.size());
    bool dropped = false;
    if (shape == Shape::Box) {
        if (!math::isFinite(center) || !math::isFinite(size)) {
            dropped = true;
        } else {
            // Half the size scales the unit corners: centre x 1 and size x 4 give -1 and 3.
            for (const auto& c : kBoxCorners)
                worldVertices.push_back(t.transformPoint(center + 0.5f * size * Vec3(c[0], c[1], c[2])));
            for (uint32_t i : kBoxTriangles) triangleIndices.push_back(base + i);
        }
    } else {
        std::vector<Vec3> world(vertices.size());
        std::vector<bool> finite(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            world[i] = t.transformPoint(vertices[i]);
            finite[i] = math::isFinite(world[i]);
        }
        // Every vertex goes in, even a non-finite one, because dropping any would shift the later
        // ones away from base + index. Bad vertices are merely left unreferenced.
        worldVertices.insert(worldVertices.end(), world.begin(), world.end());
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            // The range tests must come first, as they guard the reads of finite[].
            if (a >= world.size() || b >= world.size() || c >= world.size() || !finite[a] || !finite[b] ||
                !finite[c]) {
                dropped = true;
                continue;
            }
            triangleIndices.insert(triangleIndices.end(), {base + a, base + b, base + c});
        }
        // The loop stops before an incomplete triple: of 7 indices it reads 6, and the one left
        // over counts as dropped.
        if (indices.size() % 3 != 0) dropped = true;
    }
    if (dropped)
        Log::once("navsource-bad-" + std::to_string(gameObject().id().asInteger()),
                  "NavMeshSource on '" + gameObject().name() +
                      "': left out triangles with a bad index or a non-finite corner");
}

}  // namespace engine
