#include "engine/navigation/NavMeshTileCache.h"

#include <DetourAlloc.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'C', 'D', 'N', 'A', 'V', 'T', 'L', '1'};
// Larger files are not ours: the city's tiles take a few megabytes.
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 30;

struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
};

// Reads the file's fields in order; any read past the end marks it bad.
struct Reader {
    const std::vector<unsigned char>& data;
    size_t at = 0;
    bool bad = false;
    template <class T>
    T value() {
        T v{};
        if (data.size() - at < sizeof v) {
            bad = true;
            return v;
        }
        std::memcpy(&v, data.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
};

int align4(int64_t n) { return int((n + 3) & ~int64_t(3)); }

bool finite(const float* v, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Whether `data` is a tile that the library may take and query without reading outside
// it: the header's format, place and counts, the sections' sizes, and every index.
bool validTile(const unsigned char* data, int size, int tx, int tz, int maxPolys) {
    const int headerSize = align4(sizeof(dtMeshHeader));
    if (size < headerSize) return false;
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.x != tx || h.y != tz || h.layer != 0)
        return false;
    constexpr int kMaxCount = 1 << 22;
    for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailVertCount, h.detailTriCount, h.bvNodeCount})
        if (c < 0 || c > kMaxCount) return false;
    // Our tiles have polygons, links to spare, a detail mesh per polygon and no off-mesh links.
    if (h.polyCount < 1 || h.polyCount > maxPolys || h.vertCount < 3 || h.maxLinkCount < 1 ||
        h.detailMeshCount != h.polyCount || h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
        return false;
    if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || !std::isfinite(h.walkableHeight) ||
        !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb) || !(h.bvQuantFactor > 0) ||
        !std::isfinite(h.bvQuantFactor))
        return false;
    const int vertsSize = align4(int64_t(sizeof(float)) * 3 * h.vertCount);
    const int polysSize = align4(int64_t(sizeof(dtPoly)) * h.polyCount);
    const int linksSize = align4(int64_t(sizeof(dtLink)) * h.maxLinkCount);
    const int detailMeshesSize = align4(int64_t(sizeof(dtPolyDetail)) * h.detailMeshCount);
    const int detailVertsSize = align4(int64_t(sizeof(float)) * 3 * h.detailVertCount);
    const int detailTrisSize = align4(int64_t(4) * h.detailTriCount);
    const int bvTreeSize = align4(int64_t(sizeof(dtBVNode)) * h.bvNodeCount);
    const int64_t total = int64_t(headerSize) + vertsSize + polysSize + linksSize + detailMeshesSize +
                          detailVertsSize + detailTrisSize + bvTreeSize;
    if (total != size) return false;

    const unsigned char* p = data + headerSize;
    const auto* verts = reinterpret_cast<const float*>(p);
    p += vertsSize;
    const auto* polys = reinterpret_cast<const dtPoly*>(p);
    p += polysSize + linksSize;
    const auto* details = reinterpret_cast<const dtPolyDetail*>(p);
    p += detailMeshesSize;
    const auto* detailVerts = reinterpret_cast<const float*>(p);
    p += detailVertsSize;
    const unsigned char* detailTris = p;
    p += detailTrisSize;
    const auto* nodes = reinterpret_cast<const dtBVNode*>(p);

    if (!finite(verts, int64_t(3) * h.vertCount) || !finite(detailVerts, int64_t(3) * h.detailVertCount)) return false;
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& poly = polys[i];
        if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
            return false;
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return false;
            const unsigned short nei = poly.neis[j];
            if ((nei & DT_EXT_LINK) == 0 && nei > h.polyCount) return false;  // n + 1 is polygon n
        }
        // Every polygon has triangles: the library's nearest point on a polygon needs one.
        const dtPolyDetail& d = details[i];
        if (d.triCount == 0 || int64_t(d.vertBase) + d.vertCount > h.detailVertCount || int64_t(d.triBase) + d.triCount > h.detailTriCount)
            return false;
        for (unsigned t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = detailTris + (size_t(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= poly.vertCount + d.vertCount) return false;
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const int n = nodes[i].i;
        if (n >= 0 ? n >= h.polyCount : int64_t(i) - n > h.bvNodeCount) return false;
    }
    return true;
}

// Back to an empty grid as the build set it up, so that the tiles built instead take the
// same slots (and their polygons the same references) as in a build without the file.
bool emptyGrid(NavMesh::Impl& m) {
    const dtNavMeshParams params = *m.nav->getParams();
    m.nav.reset(dtAllocNavMesh());
    m.polygons = 0;
    if (m.nav && dtStatusSucceed(m.nav->init(&params))) return true;
    m.nav.reset();  // the build then fails as when the grid could not be set up at first
    return false;
}

}  // namespace

uint64_t NavMeshTileCache::key(const NavMesh::Impl& m) {
    Hasher h;
    h.bytes(kMagic, sizeof kMagic);
    h.value(DT_NAVMESH_VERSION);
    h.value(int(DT_VERTS_PER_POLYGON));
    const NavMeshBuildSettings& s = m.settings;
    for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight,
                    s.minRegionArea, s.maxEdgeError, s.maxEdgeLength})
        h.value(f);
    h.value(m.tileSize);
    h.value(m.tilesX);
    h.value(m.tilesZ);
    h.bytes(m.bmin, sizeof m.bmin);
    h.bytes(m.bmax, sizeof m.bmax);
    h.value(m.verts.size());
    h.bytes(m.verts.data(), m.verts.size() * sizeof(float));
    h.value(m.tris.size());
    h.bytes(m.tris.data(), m.tris.size() * sizeof(int));
    h.bytes(m.triAreas.data(), m.triAreas.size());
    return h.h;
}

bool NavMeshTileCache::load(const std::string& path, uint64_t key, NavMesh::Impl& m) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff bytes = in.tellg();
    if (bytes <= 0 || bytes > kMaxFileBytes) return false;
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), bytes)) return false;

    if (data.size() < sizeof kMagic || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return false;
    Reader r{data, sizeof kMagic};
    if (r.value<uint64_t>() != key || r.bad) return false;
    // Damage by chance (a disk, a copy cut short) shows in the checksum; whatever else
    // the file holds is checked field by field below.
    const uint64_t checksum = r.value<uint64_t>();
    Hasher sum;
    if (!r.bad) sum.bytes(data.data() + r.at, data.size() - r.at);
    if (r.bad || sum.h != checksum) {
        Log::warning("NavMesh: the stored tiles in " + path + " are damaged; building them anew");
        return false;
    }
    const uint32_t count = r.value<uint32_t>();
    if (r.bad || count > uint32_t(m.tilesX) * uint32_t(m.tilesZ)) return false;
    const int maxPolys = m.nav->getParams()->maxPolys;
    auto reject = [&](const char* why) {
        if (!emptyGrid(m)) Log::error("NavMesh: could not set up the tile grid again");
        Log::warning("NavMesh: the stored tiles in " + path + " are " + why + "; building them anew");
        return false;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const int tx = r.value<int32_t>(), tz = r.value<int32_t>();
        const uint32_t size = r.value<uint32_t>();
        if (r.bad || tx < 0 || tz < 0 || tx >= m.tilesX || tz >= m.tilesZ || size > data.size() - r.at)
            return reject("cut short or damaged");
        auto* tile = static_cast<unsigned char*>(dtAlloc(int(size), DT_ALLOC_PERM));
        if (tile == nullptr) return reject("too large");
        std::memcpy(tile, data.data() + r.at, size);
        r.at += size;
        if (!validTile(tile, int(size), tx, tz, maxPolys) || m.nav->getTileAt(tx, tz, 0) != nullptr ||
            dtStatusFailed(m.nav->addTile(tile, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(tile);
            return reject("damaged");
        }
        m.polygons += reinterpret_cast<const dtMeshHeader*>(tile)->polyCount;
    }
    if (r.at != data.size()) return reject("damaged");
    return true;
}

bool NavMeshTileCache::save(const std::string& path, uint64_t key, const NavMesh::Impl& m) {
    std::string out;
    auto put = [&](auto v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const dtNavMesh& nav = *m.nav;
    uint32_t count = 0;
    for (int i = 0; i < nav.getMaxTiles(); ++i)
        if (nav.getTile(i)->header != nullptr) ++count;
    put(count);
    // In the order of their slots, which is the order they were added in: loaded again in
    // that order they get the same slots, so every polygon keeps its reference.
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* t = nav.getTile(i);
        if (t->header == nullptr) continue;
        put(int32_t(t->header->x));
        put(int32_t(t->header->y));
        put(uint32_t(t->dataSize));
        out.append(reinterpret_cast<const char*>(t->data), size_t(t->dataSize));
    }
    Hasher sum;
    sum.bytes(out.data(), out.size());
    std::string file(kMagic, sizeof kMagic);
    file.append(reinterpret_cast<const char*>(&key), sizeof key);
    file.append(reinterpret_cast<const char*>(&sum.h), sizeof sum.h);
    file += out;
    const char* step = nullptr;
    if (writeFileAtomically(path, file, step)) return true;
    Log::once("navmesh-cache-write:" + path, std::string("NavMesh: could not store the built tiles in ") + path +
                                                 ": " + step + " (" + std::strerror(errno) + ")");
    return false;
}

}  // namespace engine
