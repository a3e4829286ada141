#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Aabb.h"

namespace engine {

// Triangles with per-vertex attributes, in the mesh's own space. Shared between
// renderers through std::shared_ptr; the renderer uploads it to the GPU lazily and again
// after every change (version()), so a run-time mesh can be rebuilt in place every frame.
//
// Triangles are index triples, clockwise when seen from the front (the world is
// left-handed). Attribute arrays other than the positions are optional: an array whose
// length differs from the vertex count is ignored when drawing (logged once per mesh)
// rather than read past its end. Triangles that name a vertex out of range make the
// mesh draw nothing until they are fixed (logged once per mesh). Any thread-unsafe use is
// the caller's: call from the main thread.
class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Procedural primitives, centred on the origin, normals and uvs included.
    // box: edge lengths `size`; sphere: `radius`, `segments` around and `rings` top to
    // bottom; cylinder: along Y, `height` and `radius`, capped; capsule: along Y, total
    // `height` (at least 2 × radius) and `radius`; plane: on XZ facing +Y, `size` by
    // `size` with `subdivisions` cells per side. Counts below their minimum (3 segments,
    // 2 rings, 1 subdivision) are raised to it; negative or non-finite sizes become 0.
    static std::shared_ptr<Mesh> box(const Vec3& size = Vec3(1));
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2, int segments = 24);
    static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2, int segments = 24,
                                         int rings = 8);
    static std::shared_ptr<Mesh> plane(float size = 10, int subdivisions = 1);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Each setter replaces one array and recomputes the bounds when the positions change.
    void setVertices(std::vector<Vec3> vertices);
    void setNormals(std::vector<Vec3> normals);
    void setTangents(std::vector<Vec4> tangents);
    void setColors(std::vector<Vec4> colors);  // r, g, b, a in 0..1
    void setUv(std::vector<Vec2> uv);
    void setTriangles(std::vector<uint32_t> triangles);
    // Empties every array (the mesh draws nothing, its bounds become empty).
    void clear();
    // Every array at once, for a run-time mesh rebuilt every frame: `edit` gets the mesh's
    // own arrays to change in place (resize, overwrite), then the bounds are recomputed and
    // the change counted once. A rebuild thus refills the memory the last one used, which
    // a mesh refilled every frame finds still in the cache; the arrays keep whatever the
    // edit left in them, so an edit may leave alone what it knows to be in place already.
    struct Arrays {
        std::vector<Vec3> vertices;
        std::vector<Vec3> normals;
        std::vector<Vec4> tangents;
        std::vector<Vec4> colors;
        std::vector<Vec2> uv;
        std::vector<uint32_t> triangles;
    };
    void editArrays(const std::function<void(Arrays&)>& edit);
    // Normals from the triangles (area-weighted, per shared vertex).
    void recalculateNormals();

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec4>& tangents() const { return tangents_; }
    const std::vector<Vec4>& colors() const { return colors_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    size_t vertexCount() const { return vertices_.size(); }

    // Box around every finite vertex,
    // recomputed whenever the positions change.
    const Aabb& bounds() const { return bounds_; }
    // Goes up on every change; the renderer re-uploads when it differs from what it saw.
    uint64_t version() const { return version_; }
    // Goes up whenever any mesh changes (main thread).
    static uint64_t epoch() { return epoch_; }
    // A number unique to this mesh for the life of the process (GPU cache key).
    uint64_t serial() const { return serial_; }
    // False while a triangle names a missing vertex or the index count is not a multiple of 3.
    bool drawable() const;

private:
    void changed();
    void recomputeBounds();

    std::string name_;
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec4> tangents_;
    std::vector<Vec4> colors_;
    std::vector<Vec2> uv_;
    std::vector<uint32_t> triangles_;
    Aabb bounds_;
    uint64_t version_ = 1;
    static inline uint64_t epoch_ = 1;
    uint64_t serial_;
    mutable uint64_t checkedVersion_ = 0;
    mutable bool drawable_ = false;
};

}  // namespace engine
