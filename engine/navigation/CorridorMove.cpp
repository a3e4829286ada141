#include "engine/navigation/CorridorMove.h"

#include <DetourNavMesh.h>

#include <bit>
#include <cstdint>

namespace engine {

namespace {
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
}  // namespace

bool moveKeepsCorridor(const dtPathCorridor& c, const dtNavMeshQuery& query, const float* to) {
    const float* at = c.getPos();
    const dtPolyRef first = c.getFirstPoly();
    if (first == 0 || !sameBits(to[0], at[0]) || !sameBits(to[2], at[2])) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(query.getAttachedNavMesh()->getTileAndPolyByRef(first, &tile, &poly)) ||
        poly->getType() != DT_POLYTYPE_GROUND)
        return false;
    // The height is found only over the polygon: this is the move's own test of whether it
    // ends where it starts, and the height the move would give.
    float h = 0;
    if (dtStatusFailed(query.getPolyHeight(first, to, &h)) || !sameBits(h, at[1])) return false;
    const dtPolyRef* path = c.getPath();
    for (int i = 1; i < c.getPathCount(); ++i)
        if (path[i] == first) return false;
    return true;
}

bool moveCorridor(dtPathCorridor& c, const float* to, dtNavMeshQuery& query, const dtQueryFilter* filter) {
    return moveKeepsCorridor(c, query, to) || c.movePosition(to, &query, filter);
}

}  // namespace engine
