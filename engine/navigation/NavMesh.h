#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/navigation/NavArea.h"
#include "engine/navigation/NavMeshBuildSettings.h"

namespace engine {

// World-space triangles to build a mesh from, each with an area type (0 .. kNavAreaCount - 1,
// or kNavAreaNotWalkable for geometry that only blocks).
struct NavMeshGeometry {
    std::vector<Vec3> vertices;     // m, world space
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<int> areas;         // one per triangle
};

struct NavMeshBuildReport {
    int tiles = 0;           // tiles holding at least one polygon
    int polygons = 0;
    int tileSize = 0;        // cells along a tile edge, as finally used
    double seconds = 0;      // wall time of the build
    bool fromCache = false;  // the tiles came from the tile cache file
};

// The answer to a nearest-point query. When nothing was found, `position` is the query
// point itself (or the origin for a non-finite one) and `area` is kNavAreaNotWalkable:
// never a point that merely looks like a mesh point.
struct NavMeshHit {
    bool found = false;
    Vec3 position{0};  // m, on the mesh when found
    float distance = 0;  // m, from the query point to `position` when found
    int area = kNavAreaNotWalkable;
};

enum class NavMeshPathStatus {
    Complete,  // the corners reach the requested end
    Partial,   // the end cannot be reached: the corners stop at the nearest reachable point
    Invalid,   // no path: a point is off the mesh, the input is not finite or the mesh is empty
};

struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    std::vector<Vec3> corners;  // m, start first; empty when invalid
    int polygonCount = 0;       // mesh polygons the path crosses
    float length() const;       // m, along the corners
};

// The mesh's polygons as triangles, for drawing or for choosing random points.
struct NavMeshTriangulation {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<int> areas;         // one per triangle
};

// A shape cut out of the mesh, grown by the agent radius (carving navigation obstacles).
struct NavMeshCarve {
    enum class Shape { Cylinder, Box };
    uint64_t id = 0;        // the caller's key, unique among the carves passed together
    Shape shape = Shape::Cylinder;
    Vec3 center{0};         // m, world space, middle of the shape
    Vec3 halfExtents{0.5f}; // m; a cylinder uses x as its radius and y as its half height
    float yawDegrees = 0;   // rotation of a box about the world up axis
    friend bool operator==(const NavMeshCarve&, const NavMeshCarve&) = default;
};

// A tiled navigation mesh and its queries. Queries may be called at any time on the main
// thread; on an empty mesh they find nothing and return no points.
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Replaces the mesh by one built from `geometry`. Triangles with a bad index, a
    // non-finite corner or a bad area are left out; bad settings are clamped to working
    // values. Tiles are built on worker threads; the call returns when all are in place.
    // With a `tileCacheFile`, tiles stored there for the same triangles, areas and
    // settings are loaded instead of built; otherwise (no file, another city or settings,
    // a damaged file) they are built and stored there for the next time.
    NavMeshBuildReport build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings = {},
                             const std::string& tileCacheFile = {});
    void clear();
    bool empty() const;
    const NavMeshBuildSettings& settings() const;
    int polygonCount() const;
    // Goes up on every build, clear and carving change: paths planned before may be stale.
    uint64_t version() const;

    // Replaces the set of carved shapes; only the tiles under shapes that appeared, went
    // or changed are rebuilt. Shapes with non-finite values are ignored.
    void setCarves(std::vector<NavMeshCarve> carves);

    // The nearest mesh point within `maxDistance` (a sphere) of `point` whose area is in
    // `areaMask`.
    NavMeshHit samplePosition(const Vec3& point, float maxDistance, int areaMask = kNavAllAreas) const;
    // A path from near `from` to near `to` (each within settings().pointSearchDistance of
    // the mesh), over areas in `areaMask`.
    NavMeshPath calculatePath(const Vec3& from, const Vec3& to, int areaMask = kNavAllAreas) const;
    // Every polygon as a fan of triangles; costs time in proportion to the mesh.
    NavMeshTriangulation triangulation() const;
    // The box round the triangulation's vertices, without building it; false (and the
    // arguments untouched) when the mesh has none.
    bool vertexBounds(Vec3& min, Vec3& max) const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
