#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Math.h"

namespace engine {
class Mesh;
}

namespace content {

// Collects coloured primitives into one vertex array, so that a whole street of
// buildings or a whole car body draws as one mesh. Coordinates are in the space of the
// mesh being built; `place` matrices put each primitive there. Colours are r, g, b, a in
// 0..1 and go into the vertex colours (the material multiplies them by its own colour).
class MeshBuilder {
public:
    // A box of edge lengths `size` centred at the origin of `place`; the top face gets
    // `top` (its own colour for roofs and road tops).
    void box(const engine::Mat4& place, const engine::Vec3& size, const engine::Vec4& colour,
             const engine::Vec4& top);
    void box(const engine::Mat4& place, const engine::Vec3& size, const engine::Vec4& colour) {
        box(place, size, colour, colour);
    }
    // An upright box given by its world-aligned centre and size.
    void box(const engine::Vec3& centre, const engine::Vec3& size, const engine::Vec4& colour) {
        box(glm::translate(engine::Mat4(1), centre), size, colour, colour);
    }
    // A capped cylinder along the Y axis of `place`, centred on its origin.
    void cylinder(const engine::Mat4& place, float radius, float height, int segments,
                  const engine::Vec4& colour);
    // A sphere (or, with a scaled `place`, an ellipsoid) centred on the origin of `place`.
    void sphere(const engine::Mat4& place, float radius, int segments, int rings, const engine::Vec4& colour);
    // A flat quad facing up, corners given counter-clockwise seen from above.
    void quad(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c, const engine::Vec3& d,
              const engine::Vec4& colour);

    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return indices_.size() / 3; }
    bool empty() const { return vertices_.empty(); }
    // The triangles' corners, in the built mesh's space (for colliders and navigation).
    const std::vector<engine::Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

    std::shared_ptr<engine::Mesh> build(std::string name) const;

private:
    uint32_t vertex(const engine::Vec3& p, const engine::Vec3& n, const engine::Vec4& c);
    // Clockwise seen from the side `outward` points to, whatever order a, b, c come in.
    void triangle(uint32_t a, uint32_t b, uint32_t c, const engine::Vec3& outward);

    std::vector<engine::Vec3> vertices_;
    std::vector<engine::Vec3> normals_;
    std::vector<engine::Vec4> colours_;
    std::vector<uint32_t> indices_;
};

}  // namespace content
