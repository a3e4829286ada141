/*
 * Holds a mesh's arrays and keeps their bounds, version and drawable state in step with them, and
 * generates the primitive shapes. Each change of the arrays ends in changed(), which is what tells
 * users of version() and epoch() that their copy is stale; where positions may have changed, the
 * bounds are brought up to date before that. The primitives collect vertices and triangles in a
 * Builder, as flat grids or as rings joined by strip(), and finish() hands the arrays to a new
 * Mesh through the ordinary setters.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Atomic, so meshes constructed on different threads still get different serials.
std::atomic<uint64_t> nextSerial{1};

float sanitizeSize(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

// Collects the arrays of a primitive; triangles are turned to face `outward`.
struct Builder {
    // vertex() appends to v, n and uv together, so one index is valid in all three; t is filled by
    // grid() alone.
    std::vector<Vec3> v, n;
    std::vector<Vec4> t;
    std::vector<Vec2> uv;
    std::vector<uint32_t> tri;

    uint32_t vertex(const Vec3& p, const Vec3& normal, const Vec2& coord) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(coord);
        return uint32_t(v.size() - 1);
    }
    // Clockwise seen from the side `outward` points to: cross(b - a, c - a) along it.
    void triangle(uint32_t a, uint32_t b, uint32_t c, const Vec3& outward) {
        // The cross product tells which way a, b, c faces; if that is against `outward`, swapping
        // b and c reverses it. Callers can therefore pass the corners in either order. A triangle
        // without area gives 0 and is kept as passed.
        const Vec3 cr = glm::cross(v[b] - v[a], v[c] - v[a]);
        if (glm::dot(cr, outward) >= 0)
            tri.insert(tri.end(), {a, b, c});
        else
            tri.insert(tri.end(), {a, c, b});
    }
    // A flat grid from corner `origin` along `right` and `up` (full lengths), facing `normal`.
    void grid(const Vec3& origin, const Vec3& right, const Vec3& up, const Vec3& normal, int cells) {
        // Indices start after the vertices already collected, so one Builder can take several
        // grids, as box() does with its six faces.
        const uint32_t base = uint32_t(v.size());
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) {
                const float fi = float(i) / float(cells), fj = float(j) / float(cells);
                vertex(origin + right * fi + up * fj, normal, {fi, fj});
                t.push_back(Vec4(glm::normalize(right), 1));
            }
        const uint32_t row = uint32_t(cells + 1);
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                // `a` is the cell's corner nearest the origin and a + row the one above it along
                // `up`. With one cell and base 0, row is 2 and the triangles use vertices 0, 2, 3
                // and 0, 3, 1.
                const uint32_t a = base + uint32_t(j) * row + uint32_t(i);
                triangle(a, a + row, a + row + 1, normal);
                triangle(a, a + row + 1, a + 1, normal);
            }
    }
    // Quads between consecutive rows of `segments + 1` vertices each.
    void strip(uint32_t firstRow, int rows, int segments, const Vec3& axisCentre) {
        const uint32_t row = uint32_t(segments + 1);
        for (int j = 0; j + 1 < rows; ++j)
            for (int i = 0; i < segments; ++i) {
                const uint32_t a = firstRow + uint32_t(j) * row + uint32_t(i);
                // The outward direction is the quad's horizontal offset from the axis plus the
                // normals of two opposite corners. Near the poles of a sphere the offset shrinks
                // towards zero and the normals decide. In the topmost row of a sphere all vertices
                // coincide, so the first triangle of each quad there has no area.
                const Vec3 mid = (v[a] + v[a + row + 1]) * 0.5f;
                Vec3 out = mid - Vec3(axisCentre.x, mid.y, axisCentre.z);
                out += (n[a] + n[a + row + 1]);
                triangle(a, a + 1, a + row + 1, out);
                triangle(a, a + row + 1, a + row, out);
            }
    }
    std::shared_ptr<Mesh> finish(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        // Shapes made of rings collect no tangents and leave the array empty. The positions must
        // be set before this line, since the check compares against the new mesh's vertex count.
        if (!t.empty() && t.size() == m->vertexCount()) m->setTangents(std::move(t));
        m->setUv(std::move(uv));
        m->setTriangles(std::move(tri));
        return m;
    }
};

// A ring of `segments + 1` vertices at height y (seam vertex repeated for the uvs).
void ring(Builder& b, float radius, float y, float normalY, float v, int segments) {
    for (int i = 0; i <= segments; ++i) {
        // At i == segments the angle is a full turn: the position of the first vertex again, but
        // with u = 1 instead of 0, so the texture does not run backwards across the last quad.
        const float phi = float(i) / float(segments) * 2.0f * math::kPi;
        const Vec3 dir(std::cos(phi), 0, std::sin(phi));
        // normalY is the vertical part of a unit normal, so the horizontal part has length sqrt(1
        // - normalY²): 0.6 gives 0.8. The max keeps a rounding error from putting a negative
        // number under the root.
        const Vec3 normal = glm::normalize(dir * std::sqrt(std::max(0.0f, 1 - normalY * normalY)) +
                                           Vec3(0, normalY, 0));
        b.vertex(dir * radius + Vec3(0, y, 0), normal, {float(i) / float(segments), v});
    }
}

}  // namespace

Mesh::Mesh() : Mesh("Mesh") {}
Mesh::Mesh(std::string name) : name_(std::move(name)), serial_(nextSerial++) {}
Mesh::~Mesh() = default;

void Mesh::changed() {
    // version_ counts this mesh's changes, epoch_ those of all meshes together.
    ++version_;
    ++epoch_;
}

void Mesh::recomputeBounds() {
    // Run-time meshes (skid marks) are rebuilt with thousands of vertices in a frame. The
    // fast pass reads four vertices (twelve floats) at a time into three vectors of four
    // lanes, keeps lane-wise minima and maxima, and sums `f - f` per lane: 0 while every
    // coordinate is finite, NaN once one is not. Only then does the exact pass run over
    // all vertices, which leaves a vertex that is not finite out of the box.
    using Lanes = float __attribute__((vector_size(16)));
    Aabb box;
    const size_t blocks = vertices_.size() / 4;
    const float* f = reinterpret_cast<const float*>(vertices_.data());  // null when empty: no block is read
    Lanes lo[3], hi[3], bad[3];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j) lo[k][j] = box.min[(4 * k + j) % 3], hi[k][j] = box.max[(4 * k + j) % 3], bad[k][j] = 0;
    for (size_t b = 0; b < blocks; ++b, f += 12)
        for (int k = 0; k < 3; ++k) {
            Lanes x;
            // memcpy because the vertex data need not be aligned to 16 bytes, as a direct load of
            // Lanes would require.
            std::memcpy(&x, f + 4 * k, sizeof x);
            lo[k] = x < lo[k] ? x : lo[k];
            hi[k] = x > hi[k] ? x : hi[k];
            // An infinity would pass the comparisons above and stretch the box, but inf - inf is
            // NaN, and a NaN stays in the sum through all later blocks.
            bad[k] += x - x;
        }
    bool finite = true;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j) finite = finite && bad[k][j] == 0;
    // The vertices left over after the last full block go to the exact pass: of 10 vertices, 8 are
    // read in blocks and the last 2 there.
    size_t exactFrom = blocks * 4;
    if (finite) {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j) {
                const int axis = (4 * k + j) % 3;
                box.min[axis] = std::min(box.min[axis], float(lo[k][j]));
                box.max[axis] = std::max(box.max[axis], float(hi[k][j]));
            }
    } else {
        // The lanes are dropped without touching the box, and the exact pass starts again at
        // vertex 0.
        exactFrom = 0;
    }
    // The exact pass: the box in six scalars and no branch (NaN fails every comparison).
    float lx = box.min.x, ly = box.min.y, lz = box.min.z;
    float hx = box.max.x, hy = box.max.y, hz = box.max.z;
    constexpr float kMax = std::numeric_limits<float>::max();
    for (size_t i = exactFrom; i < vertices_.size(); ++i) {
        const Vec3& p = vertices_[i];
        // One bad coordinate excludes the whole vertex: (1, NaN, 5) widens the box on no axis. The
        // single & evaluates all three tests without branching.
        const bool ok = (std::abs(p.x) <= kMax) & (std::abs(p.y) <= kMax) & (std::abs(p.z) <= kMax);
        lx = ok && p.x < lx ? p.x : lx;
        ly = ok && p.y < ly ? p.y : ly;
        lz = ok && p.z < lz ? p.z : lz;
        hx = ok && p.x > hx ? p.x : hx;
        hy = ok && p.y > hy ? p.y : hy;
        hz = ok && p.z > hz ? p.z : hz;
    }
    box.min = {lx, ly, lz};
    box.max = {hx, hy, hz};
    bounds_ = box;
}

void Mesh::setVertices(std::vector<Vec3> vertices) {
    vertices_ = std::move(vertices);
    recomputeBounds();
    changed();
}
void Mesh::setNormals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    changed();
}
void Mesh::setTangents(std::vector<Vec4> tangents) {
    tangents_ = std::move(tangents);
    changed();
}
void Mesh::setColors(std::vector<Vec4> colors) {
    colors_ = std::move(colors);
    changed();
}
void Mesh::setUv(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    changed();
}
void Mesh::setTriangles(std::vector<uint32_t> triangles) {
    triangles_ = std::move(triangles);
    changed();
}

void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    uv_.clear();
    triangles_.clear();
    // Reset by hand, as recomputeBounds() does not run here.
    bounds_ = Aabb{};
    changed();
}

void Mesh::editArrays(const std::function<void(Arrays&)>& edit) {
    Arrays a;
    // Swaps the mesh's arrays with those in `a` without copying elements, so a second call undoes
    // the first. While `edit` runs, the mesh's own arrays are empty and its bounds and version are
    // still the old ones; the callback must work on its argument, not on the mesh.
    auto trade = [&] {
        vertices_.swap(a.vertices);
        normals_.swap(a.normals);
        tangents_.swap(a.tangents);
        colors_.swap(a.colors);
        uv_.swap(a.uv);
        triangles_.swap(a.triangles);
    };
    trade();
    try {
        edit(a);
    } catch (...) {
        // There is no rollback: whatever the edit had done before it threw goes back into the
        // mesh, and bounds and version are updated to match before the exception moves on.
        trade();
        recomputeBounds();
        changed();
        throw;
    }
    trade();
    recomputeBounds();
    changed();
}

bool Mesh::drawable() const {
    // The index scan runs once per version. checkedVersion_ starts at 0 and version_ at 1, so the
    // first call does scan.
    if (checkedVersion_ == version_) return drawable_;
    checkedVersion_ = version_;
    // An empty index array counts as drawable, as 0 is a multiple of 3.
    drawable_ = triangles_.size() % 3 == 0;
    for (uint32_t i : triangles_)
        if (i >= vertices_.size()) {
            drawable_ = false;
            break;
        }
    if (!drawable_)
        Log::once("mesh-triangles:" + std::to_string(serial_),
                  "mesh '" + name_ + "': triangles name vertices that do not exist (or their count is not a "
                  "multiple of 3); the mesh is not drawn");
    return drawable_;
}

void Mesh::recalculateNormals() {
    std::vector<Vec3> normals(vertices_.size(), Vec3(0));
    if (triangles_.size() % 3 == 0) {
        for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
            const uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
            if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
            // Left unnormalized on purpose of the weighting: its length is twice the triangle's
            // area, so a right triangle with legs 2 and 3 adds a vector of length 6 to each
            // corner.
            const Vec3 cr = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // One non-finite product would spoil the sums of all three vertices, which other
            // triangles share.
            if (!math::isFinite(cr)) continue;
            normals[a] += cr;
            normals[b] += cr;
            normals[c] += cr;
        }
    }
    // The up vector is the fallback for a vertex whose sum stayed zero, for instance one that no
    // triangle uses.
    for (Vec3& n : normals) n = math::normalizeSafe(n, Vec3(0, 1, 0));
    setNormals(std::move(normals));
}

std::shared_ptr<Mesh> Mesh::box(const Vec3& sizeIn) {
    const Vec3 s(sanitizeSize(sizeIn.x), sanitizeSize(sizeIn.y), sanitizeSize(sizeIn.z));
    const Vec3 h = s * 0.5f;
    Builder b;
    struct Face { Vec3 n, up; };
    const Face faces[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                          {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}};
    for (const Face& f : faces) {
        // Seen from outside, `right` is to the viewer's right (left-handed world).
        const Vec3 right = glm::cross(f.n, f.up);
        // Products are per component, so each axis vector picks its own extent. For size (2, 4, 6)
        // the +X face has right (0, 0, 6), up (0, 4, 0) and centre (1, 0, 0), hence the corner (1,
        // -2, -3). Each face gets four vertices of its own, which keeps the edges hard.
        const Vec3 fr = right * h * 2.0f, fu = f.up * h * 2.0f;
        const Vec3 centre = f.n * h;
        b.grid(centre - fr * 0.5f - fu * 0.5f, fr, fu, f.n, 1);
    }
    return b.finish("Box");
}

std::shared_ptr<Mesh> Mesh::plane(float size, int subdivisions) {
    const float s = sanitizeSize(size);
    // 2 cells per side make 9 vertices and 8 triangles; the cap of 1024 bounds a mesh that grows
    // with the square of this number.
    const int cells = std::max(1, std::min(subdivisions, 1024));
    Builder b;
    b.grid(Vec3(-s * 0.5f, 0, -s * 0.5f), Vec3(s, 0, 0), Vec3(0, 0, s), Vec3(0, 1, 0), cells);
    return b.finish("Plane");
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    const float r = sanitizeSize(radius);
    segments = std::max(3, std::min(segments, 512));
    rings = std::max(2, std::min(rings, 512));
    Builder b;
    for (int j = 0; j <= rings; ++j) {
        // theta runs from 0 at the +Y pole to pi at the -Y pole, giving rings + 1 rows; the
        // defaults make 17 rows of 25 vertices.
        const float theta = float(j) / float(rings) * math::kPi;
        ring(b, r * std::sin(theta), r * std::cos(theta), std::cos(theta), 1 - float(j) / float(rings), segments);
    }
    b.strip(0, rings + 1, segments, Vec3(0));
    return b.finish("Sphere");
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    const float r = sanitizeSize(radius), h = sanitizeSize(height) * 0.5f;
    segments = std::max(3, std::min(segments, 512));
    Builder b;
    ring(b, r, h, 0, 1, segments);
    ring(b, r, -h, 0, 0, segments);
    b.strip(0, 2, segments, Vec3(0));
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? h : -h;
        const Vec3 n(0, cap == 0 ? 1.0f : -1.0f, 0);
        // The rim is repeated for each cap because its normals point along Y, while those of the
        // side point away from the axis. With 24 segments that makes 50 side and 52 cap vertices.
        const uint32_t centre = b.vertex(Vec3(0, y, 0), n, {0.5f, 0.5f});
        const uint32_t first = uint32_t(b.v.size());
        for (int i = 0; i <= segments; ++i) {
            const float phi = float(i) / float(segments) * 2.0f * math::kPi;
            b.vertex(Vec3(std::cos(phi) * r, y, std::sin(phi) * r), n,
                     {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
        }
        for (int i = 0; i < segments; ++i) b.triangle(centre, first + uint32_t(i), first + uint32_t(i) + 1, n);
    }
    return b.finish("Cylinder");
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int rings) {
    const float r = sanitizeSize(radius);
    // Raised to the radius at least, so `straight` cannot be negative: radius 1 with height 1
    // gives half 1 and straight 0, a sphere.
    const float half = std::max(sanitizeSize(height) * 0.5f, r);
    const float straight = half - r;  // half length of the cylindrical middle
    segments = std::max(3, std::min(segments, 512));
    rings = std::max(2, std::min(rings, 256));
    Builder b;
    int rows = 0;
    for (int j = 0; j <= 2 * rings; ++j) {
        const float theta = float(j) / float(2 * rings) * math::kPi;
        const float v = 1 - float(j) / float(2 * rings);
        // Both conditions hold at j == rings, so the equator is written twice, once at each end of
        // the straight part, and the strip between those two rows is the cylinder wall. With 8
        // rings, 17 steps give 18 rows.
        if (j <= rings) {
            ring(b, r * std::sin(theta), r * std::cos(theta) + straight, std::cos(theta), v, segments);
            ++rows;
        }
        if (j >= rings) {
            ring(b, r * std::sin(theta), r * std::cos(theta) - straight, std::cos(theta), v, segments);
            ++rows;
        }
    }
    b.strip(0, rows, segments, Vec3(0));
    return b.finish("Capsule");
}

}  // namespace engine
