#pragma once

// Private to engine/navigation: the built tiles of a navigation mesh kept in a file, so a
// start with the same ground and settings loads them instead of building them again.

#include <cstdint>
#include <string>

#include "engine/navigation/NavMeshImpl.h"

namespace engine {

// The file: 8 bytes of magic, the key (8 bytes), an FNV-1a 64 checksum of the rest (8
// bytes), the tile count (4 bytes), then per tile its x, z and size (4 bytes each) and its
// data as the library lays it out, all little-endian as the machine writes them. A file that is
// missing, made for another key, cut short or damaged in any way (counts, offsets and
// indices are all checked before a tile is used) is ignored and the mesh is built anew.
class NavMeshTileCache {
public:
    // What the tiles were built from: the mesh's source triangles and areas, its settings,
    // tile layout and the library's tile format.
    static uint64_t key(const NavMesh::Impl& mesh);
    // Adds the tiles stored at `path` under `key` to the mesh's empty tile grid; false
    // (and the grid left empty) when the file cannot be used.
    static bool load(const std::string& path, uint64_t key, NavMesh::Impl& mesh);
    // Stores every tile of the mesh at `path` under `key`, replacing the file at once (a
    // crash leaves the old file or the new one). False, with a message, when it could not.
    static bool save(const std::string& path, uint64_t key, const NavMesh::Impl& mesh);
};

}  // namespace engine
