#pragma once

// The Detour side of NavMesh, shared by the navigation sources only (never included by
// game code).

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "engine/navigation/NavMesh.h"

namespace engine {

struct NavMesh::Impl {
    struct NavDeleter {
        void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };

    NavMeshBuildSettings settings;
    // Source geometry, kept so that carving can rebuild single tiles.
    std::vector<float> verts;               // x, y, z per vertex
    std::vector<int> tris;                  // three per triangle
    std::vector<unsigned char> triAreas;    // build area ids (0 blocks, n + 1 is area n)
    std::vector<std::vector<int>> tileTris; // triangles reaching each tile (with its border)
    int tilesX = 0, tilesZ = 0;
    int tileSize = 0;        // cells
    float tileWorld = 0;     // m
    float borderWorld = 0;   // m, the margin each tile reads beyond its edges
    float bmin[3]{}, bmax[3]{};
    std::unique_ptr<dtNavMesh, NavDeleter> nav;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::vector<NavMeshCarve> carves;
    mutable std::vector<dtPolyRef> pathScratch;
    uint64_t version = 0;
    int polygons = 0;
    // The box round the mesh's vertices as measured at `version` (every pedestrian asks
    // for it to pick its walks, and measuring reads every vertex of every tile).
    struct VertexBounds {
        bool measured = false;
        uint64_t version = 0;
        bool found = false;
        Vec3 min{0}, max{0};
    };
    mutable VertexBounds vertexBounds;

    // Filter passing polygons whose area bit is in `areaMask`.
    static dtQueryFilter filterFor(int areaMask);
    // Nearest polygon within a box of half size `halfExtents` around `p`, measured in 3D.
    dtPolyRef nearestPoly(const float* p, const float* halfExtents, const dtQueryFilter& filter,
                          float* nearest) const;
    // The same over exactly that box, accepting polygons within sqrt(`reach`); also gives
    // the squared distance found.
    dtPolyRef nearestIn(const float* p, const float* halfExtents, float reach, const dtQueryFilter& filter,
                        float* nearest, float& distanceSqr) const;
    void rebuildTiles(const std::vector<int>& tileIndices);
};

}  // namespace engine
