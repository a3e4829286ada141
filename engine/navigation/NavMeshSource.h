#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavArea.h"

namespace engine {

// Marks geometry of this object for the navigation mesh: a box or a list of triangles,
// both in the object's own space (the object's world pose and scale are applied at build
// time). Put it on pavements, squares and parks with area 0, and on buildings or walls
// with kNavAreaNotWalkable so that they cut the ground beneath them.
//
// The mesh is built from the sources that are active and enabled when the scene has been
// loaded, or when NavigationSystem::rebuild() is called; changing a source later has no
// effect until the next build.
class NavMeshSource : public Component {
public:
    enum class Shape { Box, Triangles };

    Shape shape = Shape::Box;
    Vec3 center{0};                 // m, object space: centre of the box
    Vec3 size{1};                   // m, object space: edge lengths of the box
    std::vector<Vec3> vertices;     // m, object space (Shape::Triangles)
    std::vector<uint32_t> indices;  // three per triangle, into `vertices`
    // Area type of the ground this geometry makes, 0 .. kNavAreaCount - 1, or
    // kNavAreaNotWalkable. Other values are built as not walkable (with a warning).
    int area = kNavAreaWalkable;

    void setBox(const Vec3& boxCenter, const Vec3& boxSize);
    void setTriangles(std::vector<Vec3> objectVertices, std::vector<uint32_t> triangleIndices);

    // Appends this source's triangles in world space. Triangles with an index out of range
    // or a non-finite corner are left out (a warning is logged once per source object).
    void appendWorldTriangles(std::vector<Vec3>& worldVertices, std::vector<uint32_t>& triangleIndices) const;
};

}  // namespace engine
