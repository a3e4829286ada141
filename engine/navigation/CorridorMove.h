#pragma once

// Moving a Detour path corridor along the mesh, for the navigation sources (never
// included by game code).

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

namespace engine {

// Whether moving corridor `c` to `to` would leave it exactly as it is. That is so when
// `to` has the corridor's own x and z, lies over its first polygon (an ordinary one) where
// the mesh has the corridor's own height, and that polygon does not come again further on:
// the move ends at once in the polygon it starts from, merges nothing into the path and
// puts back the height it had.
bool moveKeepsCorridor(const dtPathCorridor& c, const dtNavMeshQuery& query, const float* to);

// The corridor's move to `to` along the mesh (false when it failed), left out when it would
// change nothing. Physics settling a walking figure on the ground moves its object only up
// or down every frame, and the move would search and merge all the same.
bool moveCorridor(dtPathCorridor& c, const float* to, dtNavMeshQuery& query, const dtQueryFilter* filter);

}  // namespace engine
