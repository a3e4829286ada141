#pragma once

namespace engine {

// Area types of the navigation mesh. Walkable ground is area 0; a mesh has at most
// kNavAreaCount types (0 .. kNavAreaCount - 1). Queries take a mask with bit n set for
// area n.
inline constexpr int kNavAreaWalkable = 0;
// Geometry that blocks the mesh instead of making ground (buildings, walls, kerb blocks).
inline constexpr int kNavAreaNotWalkable = -1;
inline constexpr int kNavAreaCount = 16;
// Mask that accepts every area.
inline constexpr int kNavAllAreas = -1;

}  // namespace engine
