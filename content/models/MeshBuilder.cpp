/*
 * Turns simple solids into triangles gathered in shared vertex, normal, colour and index arrays.
 * Each shape computes its corners in its own local space, moves them with `place`, adds them
 * through vertex() and joins them through triangle(), which settles the winding. Shapes can follow
 * one another in the arrays because indices come from vertex() or from the array size when the
 * shape begins. build() hands the gathered arrays to a new mesh.
 */
#include "content/models/MeshBuilder.h"

#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/render/Mesh.h"

namespace content {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

// The three per-vertex arrays grow together here, so one index is valid in all of them.
uint32_t MeshBuilder::vertex(const Vec3& p, const Vec3& n, const Vec4& c) {
    vertices_.push_back(p);
    normals_.push_back(n);
    colours_.push_back(c);
    return uint32_t(vertices_.size() - 1);
}

void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c, const Vec3& outward) {
    // The winding is right when this cross product points to the same side as `outward`. Otherwise
    // two corners are swapped. Callers can therefore list corners in either order, and a mirroring
    // `place` needs no special case.
    const Vec3 cr = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    if (glm::dot(cr, outward) >= 0)
        indices_.insert(indices_.end(), {a, b, c});
    else
        indices_.insert(indices_.end(), {a, c, b});
}

void MeshBuilder::box(const Mat4& place, const Vec3& size, const Vec4& colour, const Vec4& top) {
    const Vec3 h = size * 0.5f;
    // The inverse transpose keeps normals perpendicular to their faces when `place` scales
    // unevenly. It needs an invertible matrix, so a scale of zero on an axis won't do.
    const engine::Mat3 turn = glm::inverseTranspose(engine::Mat3(place));
    // Each face: its normal and two axes spanning it.
    const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (int f = 0; f < 6; ++f) {
        const Vec3 n = faces[f][0], u = faces[f][1], v = faces[f][2];
        const Vec3 normal = glm::normalize(turn * n);
        // Face 2 is +Y in the box's own space, so the `top` colour turns with the box.
        const Vec4& c = f == 2 ? top : colour;
        // Corners are not shared between faces, as each face needs its own flat normal: 24
        // vertices and 12 triangles per box.
        uint32_t idx[4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            // Works per component: for size (2, 4, 6), h is (1, 2, 3), and the first corner of the
            // +X face is (1, -1, -1) * h = (1, -2, -3).
            const Vec3 local = (n + u * su[k] + v * sv[k]) * h;
            idx[k] = vertex(Vec3(place * Vec4(local, 1)), normal, c);
        }
        triangle(idx[0], idx[1], idx[2], normal);
        triangle(idx[0], idx[2], idx[3], normal);
    }
}

void MeshBuilder::cylinder(const Mat4& place, float radius, float height, int segments, const Vec4& colour) {
    // With two segments the normals at both ends of a side face would cancel out, leaving
    // triangle() no outward direction.
    segments = std::max(segments, 3);
    const engine::Mat3 turn = glm::inverseTranspose(engine::Mat3(place));
    auto at = [&](float x, float y, float z) { return Vec3(place * Vec4(x, y, z, 1)); };
    const float hh = height * 0.5f;
    const Vec3 up = glm::normalize(turn * Vec3(0, 1, 0));
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? hh : -hh;
        const Vec3 n = cap == 0 ? up : -up;
        const uint32_t centre = vertex(at(0, y, 0), n, colour);
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2 * engine::math::kPi * float(i) / float(segments);
            const float a1 = 2 * engine::math::kPi * float(i + 1) / float(segments);
            const uint32_t p = vertex(at(radius * std::cos(a0), y, radius * std::sin(a0)), n, colour);
            const uint32_t q = vertex(at(radius * std::cos(a1), y, radius * std::sin(a1)), n, colour);
            triangle(centre, p, q, n);
        }
    }
    // The side has its own vertices with radial normals, so it shades as round while the rim
    // against the flat caps stays sharp.
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * engine::math::kPi * float(i) / float(segments);
        const float a1 = 2 * engine::math::kPi * float(i + 1) / float(segments);
        const Vec3 n0 = glm::normalize(turn * Vec3(std::cos(a0), 0, std::sin(a0)));
        const Vec3 n1 = glm::normalize(turn * Vec3(std::cos(a1), 0, std::sin(a1)));
        const uint32_t a = vertex(at(radius * std::cos(a0), -hh, radius * std::sin(a0)), n0, colour);
        const uint32_t b = vertex(at(radius * std::cos(a1), -hh, radius * std::sin(a1)), n1, colour);
        const uint32_t c = vertex(at(radius * std::cos(a1), hh, radius * std::sin(a1)), n1, colour);
        const uint32_t d = vertex(at(radius * std::cos(a0), hh, radius * std::sin(a0)), n0, colour);
        // The sum of both edge normals points out through the middle of the face.
        const Vec3 out = n0 + n1;
        triangle(a, b, c, out);
        triangle(a, c, d, out);
    }
}

void MeshBuilder::sphere(const Mat4& place, float radius, int segments, int rings, const Vec4& colour) {
    segments = std::max(segments, 3);
    // With a single ring both triangle tests below would fail and the sphere would have no
    // surface.
    rings = std::max(rings, 2);
    const engine::Mat3 turn = glm::inverseTranspose(engine::Mat3(place));
    const Vec3 centre = Vec3(place * Vec4(0, 0, 0, 1));
    const uint32_t first = uint32_t(vertices_.size());
    for (int r = 0; r <= rings; ++r) {
        const float phi = engine::math::kPi * float(r) / float(rings);
        // The last column repeats the first one's positions, so the loops below need no
        // wrap-around. Eight segments and four rings give 9 * 5 = 45 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * engine::math::kPi * float(s) / float(segments);
            const Vec3 unit(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            vertex(Vec3(place * Vec4(unit * radius, 1)), glm::normalize(turn * unit), colour);
        }
    }
    const uint32_t row = uint32_t(segments) + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = first + uint32_t(r) * row + uint32_t(s);
            // Taken from the sphere's centre to the middle of the patch's diagonal, both already
            // moved by `place`.
            const Vec3 out = (vertices_[a] + vertices_[a + row + 1]) * 0.5f - centre;
            // At each pole a whole row falls on one point, so one triangle of each patch there
            // would have no area and is skipped.
            if (r > 0) triangle(a, a + 1, a + row + 1, out);
            if (r < rings - 1) triangle(a, a + row + 1, a + row, out);
        }
}

void MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& colour) {
    // The normal is straight up even if the corners differ in height, so a sloping quad is lit as
    // if level.
    const Vec3 up(0, 1, 0);
    const uint32_t i0 = vertex(a, up, colour), i1 = vertex(b, up, colour);
    const uint32_t i2 = vertex(c, up, colour), i3 = vertex(d, up, colour);
    triangle(i0, i1, i2, up);
    triangle(i0, i2, i3, up);
}

// Leaves the builder's arrays as they are, so vertices() and indices() can still be read
// afterwards.
std::shared_ptr<engine::Mesh> MeshBuilder::build(std::string name) const {
    auto mesh = std::make_shared<engine::Mesh>(std::move(name));
    mesh->setVertices(vertices_);
    mesh->setNormals(normals_);
    mesh->setColors(colours_);
    mesh->setTriangles(indices_);
    return mesh;
}

}  // namespace content
