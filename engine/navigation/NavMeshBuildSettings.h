#pragma once

namespace engine {

// How the navigation mesh is voxelised and cut into tiles, and for which walker. The
// defaults suit people on pavements: kerbs are climbed, a lamp post leaves room round it.
struct NavMeshBuildSettings {
    float agentRadius = 0.4f;     // m, clearance kept from walls, edges and carved obstacles
    float agentHeight = 1.8f;     // m, headroom needed under overhangs
    float agentMaxClimb = 0.4f;   // m, highest step walked up or down (kerbs, stairs)
    float agentMaxSlope = 45;     // degrees, steepest walkable ground
    float cellSize = 0.25f;       // m, horizontal voxel edge
    float cellHeight = 0.1f;      // m, vertical voxel edge (the mesh lies up to one above the ground)
    int tileSize = 64;            // cells along a tile edge (doubled by the build when a
                                  // scene would need more tiles than the mesh can address)
    float minRegionArea = 2;      // m², walkable islands smaller than this are dropped
    float maxEdgeError = 1.3f;    // cells, how far a polygon edge may stray from the ground's outline
    float maxEdgeLength = 12;     // m, longest polygon edge along a border (0: no limit)
    int buildThreads = 0;         // worker threads of a build; 0 takes one per core
    // Nodes one path search may visit (at most 65535). A path never holds more polygons
    // than the search visited, so path buffers are sized from it and never overflow.
    int maxSearchNodes = 65535;
    // m, how far from the mesh a path's end points, an agent or a destination may lie and
    // still be taken to the nearest mesh point.
    float pointSearchDistance = 2;
};

}  // namespace engine
