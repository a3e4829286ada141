/*
 * Turns triangle soup into a tiled Detour navigation mesh through Recast and answers
 * nearest-point, path and bounds queries on it. A build sanitizes the settings, filters the
 * triangles, lays out a tile grid, lists for each tile the triangles that reach it, then loads the
 * tiles from a cache file or builds them on worker threads. The workers read the shared Impl and
 * write separate blobs; the mesh itself is changed afterwards on the calling thread. A carve
 * change runs the same tile builder again for the tiles it touches. A version number rises with
 * each change of the mesh, so that values worked out from it can tell when they are stale.
 */
#include "engine/navigation/NavMesh.h"

#include <Recast.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/navigation/NavMeshImpl.h"
#include "engine/navigation/NavMeshTileCache.h"

namespace engine {

// Sums the straight segments between neighbouring corners. With no corner or a single one the loop
// does not run and the length is 0.
float NavMeshPath::length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

namespace {

// NaN and both infinities give the fallback, not the nearer limit; finite values are clamped. With
// limits 0.02 and 10, 0.001 becomes 0.02, while infinity becomes the default.
float finiteOr(float v, float fallback, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Works on a copy, so that the later steps can divide by the cell sizes and convert to int without
// meeting zero, NaN or huge values.
NavMeshBuildSettings sanitized(const NavMeshBuildSettings& in) {
    const NavMeshBuildSettings d;
    NavMeshBuildSettings s = in;
    s.cellSize = finiteOr(in.cellSize, d.cellSize, 0.02f, 10.0f);
    s.cellHeight = finiteOr(in.cellHeight, d.cellHeight, 0.02f, 10.0f);
    s.agentRadius = finiteOr(in.agentRadius, d.agentRadius, 0.0f, 50.0f);
    // The lower limit is the cell height already cleaned above, so this line must stay after it: a
    // raw NaN or oversized value would make the clamp range invalid.
    s.agentHeight = finiteOr(in.agentHeight, d.agentHeight, s.cellHeight, 100.0f);
    s.agentMaxClimb = finiteOr(in.agentMaxClimb, d.agentMaxClimb, 0.0f, 100.0f);
    s.agentMaxSlope = finiteOr(in.agentMaxSlope, d.agentMaxSlope, 0.0f, 89.0f);
    s.tileSize = std::clamp(in.tileSize, 16, 1024);
    s.minRegionArea = finiteOr(in.minRegionArea, d.minRegionArea, 0.0f, 1e6f);
    s.maxEdgeError = finiteOr(in.maxEdgeError, d.maxEdgeError, 0.1f, 10.0f);
    s.maxEdgeLength = finiteOr(in.maxEdgeLength, d.maxEdgeLength, 0.0f, 1e4f);
    s.buildThreads = std::max(0, in.buildThreads);
    // Detour numbers its search nodes with 16 bits, and the query's init refuses a pool larger
    // than this upper limit.
    s.maxSearchNodes = std::clamp(in.maxSearchNodes, 64, 65535);
    s.pointSearchDistance = finiteOr(in.pointSearchDistance, d.pointSearchDistance, 0.0f, 1e4f);
    return s;
}

// The smallest number of bits that can number `count` things: 1 gives 0, 5 gives 3 and 4096 gives
// 12.
int bitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

// The largest tile address range the 32-bit polygon references leave room for: the rest
// of the 22 bits numbers the polygons within a tile.
constexpr int kMaxTileBits = 12;

// A built tile in Detour's format. The data comes from Detour's allocator and has no owner here:
// whoever receives the blob must hand it to the mesh or release it with dtFree. Null data means
// that there is no tile.
struct TileBlob {
    unsigned char* data = nullptr;
    int size = 0;
};

// Owns one Recast object and releases it with the matching Recast function, so each early return
// in the tile build frees what was allocated so far. Copying is off because two owners would free
// it twice. Test it for null before dereferencing.
template <class T, void (*Free)(T*)>
struct RcPtr {
    T* p;
    explicit RcPtr(T* ptr) : p(ptr) {}
    ~RcPtr() { Free(p); }
    RcPtr(const RcPtr&) = delete;
    RcPtr& operator=(const RcPtr&) = delete;
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

// The footprint of a carve on the ground, grown by the agent radius: min x, min z, max x, max z.
std::array<float, 4> carveFootprint(const NavMeshCarve& c, float grow) {
    float ex = c.halfExtents.x + grow, ez = c.halfExtents.z + grow;
    if (c.shape == NavMeshCarve::Shape::Cylinder) {
        // A cylinder takes its radius from halfExtents.x; z is not used and yaw makes no
        // difference.
        ex = ez = c.halfExtents.x + grow;
    } else {
        const float a = c.yawDegrees * math::kDeg2Rad;
        const float ca = std::abs(std::cos(a)), sa = std::abs(std::sin(a));
        const float hx = ex, hz = ez;
        // Half size of the upright box round the turned rectangle. Half extents of 2 by 1 become 1
        // by 2 at 90 degrees and about 2.12 by 2.12 at 45 degrees.
        ex = ca * hx + sa * hz;
        ez = sa * hx + ca * hz;
    }
    return {c.center.x - ex, c.center.z - ez, c.center.x + ex, c.center.z + ez};
}

// A half extent of zero is accepted, since the agent radius still gives the carve a footprint;
// negative or non-finite numbers are refused, because the tile index arithmetic could not use
// them.
bool finiteCarve(const NavMeshCarve& c) {
    return math::isFinite(c.center) && math::isFinite(c.halfExtents) && std::isfinite(c.yawDegrees) &&
           c.halfExtents.x >= 0 && c.halfExtents.y >= 0 && c.halfExtents.z >= 0;
}

// Builds single tiles for one worker. It reads the Impl without changing it and has a Recast
// context of its own, so several builders can run side by side as long as nobody modifies the Impl
// meanwhile.
struct TileBuilder {
    const NavMesh::Impl& m;
    rcContext ctx{false};

    // Converts the settings from metres to cells. Agent height and radius round up and climb
    // rounds down, so rounding never lets an agent through where the exact sizes would not: with
    // cells of 0.2, a radius of 0.5 becomes 3 cells and, at the same cell height, a climb of 0.5
    // becomes 2.
    rcConfig config() const {
        const NavMeshBuildSettings& s = m.settings;
        rcConfig cfg{};
        cfg.cs = s.cellSize;
        cfg.ch = s.cellHeight;
        cfg.walkableSlopeAngle = s.agentMaxSlope;
        // Recast asks for a walkable height of at least 3 cells.
        cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
        cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
        cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
        // Zero turns off the splitting of long edges.
        cfg.maxEdgeLen = int(s.maxEdgeLength / cfg.cs);
        cfg.maxSimplificationError = s.maxEdgeError;
        // Square metres to a number of cells: an area of 2 with cells of 0.5 gives 8.
        cfg.minRegionArea = int(s.minRegionArea / (cfg.cs * cfg.cs));
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.tileSize = m.tileSize;
        // Extra cells round the tile, so that erosion and regions at its edge see the ground next
        // door and neighbouring tiles meet. A radius of 3 cells gives a border of 6, so a tile of
        // 64 cells is built on a grid of 76. NavMesh::build computes borderWorld by the same
        // formula; change both together.
        cfg.borderSize = cfg.walkableRadius + 3;
        cfg.width = cfg.tileSize + cfg.borderSize * 2;
        cfg.height = cfg.tileSize + cfg.borderSize * 2;
        cfg.detailSampleDist = cfg.cs * 6;
        cfg.detailSampleMaxError = cfg.ch;
        return cfg;
    }

    // Builds the tile at (tx, tz) with the carves that reach it; an empty blob when the
    // tile holds no walkable ground.
    TileBlob build(int tx, int tz) {
        // Row by row in x, the numbering that buildTiles and rebuildTiles undo with % and /.
        const auto& triList = m.tileTris[size_t(tz * m.tilesX + tx)];
        if (triList.empty()) return {};
        rcConfig cfg = config();
        rcVcopy(cfg.bmin, m.bmin);
        rcVcopy(cfg.bmax, m.bmax);
        // The tile's own square widened by the border on each side; y keeps the range of the whole
        // mesh. With tiles of 16 m and 6 border cells of 0.25 m, tile 1 covers 14.5 to 33.5 m from
        // the mesh's origin.
        cfg.bmin[0] = m.bmin[0] + float(tx) * m.tileWorld - float(cfg.borderSize) * cfg.cs;
        cfg.bmin[2] = m.bmin[2] + float(tz) * m.tileWorld - float(cfg.borderSize) * cfg.cs;
        cfg.bmax[0] = m.bmin[0] + float(tx + 1) * m.tileWorld + float(cfg.borderSize) * cfg.cs;
        cfg.bmax[2] = m.bmin[2] + float(tz + 1) * m.tileWorld + float(cfg.borderSize) * cfg.cs;

        RcPtr<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return {};
        std::vector<int> tris;
        std::vector<unsigned char> areas;
        tris.reserve(triList.size() * 3);
        areas.reserve(triList.size());
        for (int t : triList) {
            // The indices stay mesh-wide, which is why the rasterizer below is given the whole
            // vertex array.
            tris.insert(tris.end(), {m.tris[size_t(t) * 3], m.tris[size_t(t) * 3 + 1], m.tris[size_t(t) * 3 + 2]});
            areas.push_back(m.triAreas[size_t(t)]);
        }
        if (!rcRasterizeTriangles(&ctx, m.verts.data(), int(m.verts.size() / 3), tris.data(), areas.data(),
                                  int(areas.size()), *hf, cfg.walkableClimb))
            return {};
        // These filters change which spans count as walkable, so they must run before the compact
        // heightfield, which takes over only walkable spans.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

        RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return {};
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return {};
        // Carves are marked after the erosion because their shapes are already grown by the agent
        // radius. Marked before it, each hole would be widened by the radius twice.
        markCarves(cfg, *chf);
        // Watershed partitioning: it keeps areas of different types in separate regions
        // (layer partitioning merges a patch of one area into the ground around it), and
        // its polygons stay compact.
        if (!rcBuildDistanceField(&ctx, *chf)) return {};
        // Needs the distance field computed just above. The border cells are kept out of the
        // walkable regions, so the polygons end at the tile's own edge.
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return {};

        RcPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return {};
        // Nothing left to walk on, for instance after carving the whole tile: an ordinary empty
        // result.
        if ((*cset).nconts == 0) return {};
        RcPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return {};
        rcPolyMesh& pm = *pmesh;
        // Vertex indices are 16 bits wide with 0xffff reserved, so Detour could not store a larger
        // tile.
        if (pm.npolys == 0 || pm.nverts >= 0xffff) return {};
        RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
        if (!dmesh || !rcBuildPolyMeshDetail(&ctx, pm, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
            return {};

        // Build area n + 1 is our area n; the flag bit is what queries filter on.
        for (int i = 0; i < pm.npolys; ++i) {
            // Build area 3 becomes area 2 with flag 4. The sixteen areas exactly fill the 16-bit
            // flags, so raising kNavAreaCount would need another way of filtering.
            const int area = std::clamp(int(pm.areas[i]) - 1, 0, kNavAreaCount - 1);
            pm.areas[i] = (unsigned char)area;
            pm.flags[i] = (unsigned short)(1u << area);
        }
        dtNavMeshCreateParams params{};
        params.verts = pm.verts;
        params.vertCount = pm.nverts;
        params.polys = pm.polys;
        params.polyAreas = pm.areas;
        params.polyFlags = pm.flags;
        params.polyCount = pm.npolys;
        params.nvp = pm.nvp;
        params.detailMeshes = (*dmesh).meshes;
        params.detailVerts = (*dmesh).verts;
        params.detailVertsCount = (*dmesh).nverts;
        params.detailTris = (*dmesh).tris;
        params.detailTriCount = (*dmesh).ntris;
        // Detour wants these three in metres, unlike the cell counts in the Recast config.
        params.walkableHeight = m.settings.agentHeight;
        params.walkableRadius = m.settings.agentRadius;
        params.walkableClimb = m.settings.agentMaxClimb;
        params.tileX = tx;
        params.tileY = tz;
        // rebuildTiles looks up the tile to replace at layer 0, so the two must agree.
        params.tileLayer = 0;
        // Recast has already taken the border off the polygon mesh's bounds, so these are the
        // tile's own.
        rcVcopy(params.bmin, pm.bmin);
        rcVcopy(params.bmax, pm.bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        TileBlob blob;
        if (!dtCreateNavMeshData(&params, &blob.data, &blob.size)) return {};
        return blob;
    }

    // Turns the ground within each carve into unwalkable area. Carves are tested against the
    // tile's bounds with the border included, since a hole in the border also shapes the edge.
    void markCarves(const rcConfig& cfg, rcCompactHeightfield& chf) {
        const float r = m.settings.agentRadius;
        const float climb = m.settings.agentMaxClimb;
        for (const NavMeshCarve& c : m.carves) {
            const auto fp = carveFootprint(c, r);
            if (fp[2] < cfg.bmin[0] || fp[0] > cfg.bmax[0] || fp[3] < cfg.bmin[2] || fp[1] > cfg.bmax[2]) continue;
            // Reach a little below the shape so that the ground it stands on is always cut.
            const float bottom = c.center.y - c.halfExtents.y - climb;
            const float top = c.center.y + c.halfExtents.y;
            if (c.shape == NavMeshCarve::Shape::Cylinder) {
                const float base[3] = {c.center.x, bottom, c.center.z};
                // The height runs from the lowered bottom to the top: a centre at y 1, a half
                // height of 1 and a climb of 0.4 cut from -0.4 to 2, a height of 2.4.
                rcMarkCylinderArea(&ctx, base, c.halfExtents.x + r, top - bottom, RC_NULL_AREA, chf);
            } else {
                const Quat q = math::angleAxis(c.yawDegrees, math::kUp);
                const float hx = c.halfExtents.x + r, hz = c.halfExtents.z + r;
                float poly[12];
                // The signs go round the rectangle corner by corner; another order would cross its
                // edges and no longer describe a convex outline.
                const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
                for (int i = 0; i < 4; ++i) {
                    // The corner's height does not matter to the marking, which takes its vertical
                    // range from bottom and top.
                    const Vec3 p = c.center + q * Vec3(sx[i] * hx, 0, sz[i] * hz);
                    poly[i * 3] = p.x;
                    poly[i * 3 + 1] = p.y;
                    poly[i * 3 + 2] = p.z;
                }
                rcMarkConvexPolyArea(&ctx, poly, 4, bottom, top, RC_NULL_AREA, chf);
            }
        }
    }
};

// Builds the listed tiles on worker threads; results in the same order.
std::vector<TileBlob> buildTiles(const NavMesh::Impl& m, const std::vector<int>& tiles) {
    std::vector<TileBlob> out(tiles.size());
    // Zero threads in the settings means one per hardware thread. The system may report 0 when it
    // does not know, hence the minimum of 1.
    unsigned workers = m.settings.buildThreads > 0 ? unsigned(m.settings.buildThreads)
                                                   : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min<unsigned>(workers, unsigned(tiles.size()));
    // Workers draw the next list position from this counter until the list runs out. Each position
    // is drawn once, so every result slot has a single writer and needs no lock.
    std::atomic<size_t> next{0};
    auto work = [&] {
        TileBuilder b{m};
        for (size_t i; (i = next.fetch_add(1)) < tiles.size();)
            out[i] = b.build(tiles[i] % m.tilesX, tiles[i] / m.tilesX);
    };
    // One tile, one thread or an empty list is handled on the calling thread without starting
    // another.
    if (workers <= 1) {
        work();
        return out;
    }
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < workers; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    return out;
}

}  // namespace

// Area mask bits and polygon flags match bit for bit: mask 5 accepts areas 0 and 2, -1 accepts all
// sixteen and 0 accepts none.
dtQueryFilter NavMesh::Impl::filterFor(int areaMask) {
    dtQueryFilter f;
    f.setIncludeFlags((unsigned short)(unsigned(areaMask) & 0xffffu));
    f.setExcludeFlags(0);
    return f;
}

namespace {

// The box round a polygon's surface: its corners and the height samples of its detail.
void polygonBox(const dtMeshTile& tile, const dtPoly& poly, float* lo, float* hi) {
    dtVcopy(lo, &tile.verts[poly.verts[0] * 3]);
    dtVcopy(hi, lo);
    for (int k = 1; k < poly.vertCount; ++k) {
        dtVmin(lo, &tile.verts[poly.verts[k] * 3]);
        dtVmax(hi, &tile.verts[poly.verts[k] * 3]);
    }
    // Without detail data the corners alone give the box.
    if (tile.detailMeshes == nullptr) return;
    // The detail record has the polygon's own index, found from its address, so `poly` must be a
    // reference into the tile's array and not a copy. Its vertices are the additional ones; the
    // corners are not repeated there.
    const dtPolyDetail& detail = tile.detailMeshes[&poly - tile.polys];
    for (unsigned k = 0; k < detail.vertCount; ++k) {
        dtVmin(lo, &tile.detailVerts[(detail.vertBase + k) * 3]);
        dtVmax(hi, &tile.detailVerts[(detail.vertBase + k) * 3]);
    }
}

// Nearest point over the polygons a box query hands in, by true 3D distance.
class NearestQuery : public dtPolyQuery {
public:
    // The best distance starts at the search limit, so anything farther is dropped from the first
    // polygon on.
    NearestQuery(const dtNavMeshQuery& q, const float* p, float maxDistSqr) : q_(q), best_(maxDistSqr) {
        dtVcopy(p_, p);
    }
    // Detour may call this several times in one search with a batch each time; the best so far
    // carries over between calls.
    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            const dtPoly& poly = *polys[i];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            // The nearest point lies on the surface, so within its box: a polygon whose box
            // is plainly farther than the best so far is not measured (never one that might
            // tie, so the polygon chosen is the same).
            float lo[3], hi[3];
            polygonBox(*tile, poly, lo, hi);
            float gap = 0;
            for (int a = 0; a < 3; ++a) {
                // Distance along one axis from the point to the box, less the rounding allowance.
                // A point at 10 and a box from 2 to 7 give 2.99; within the box's range the result
                // is negative and adds nothing.
                const float g = std::max({lo[a] - p_[a], p_[a] - hi[a], 0.0f}) - kRounding;
                if (g > 0) gap += g * g;
            }
            if (gap > best_) continue;
            float c[3];
            if (dtStatusFailed(q_.closestPointOnPoly(refs[i], p_, c, nullptr))) continue;
            const float d = dtVdistSqr(c, p_);
            // On equal distance the later polygon wins, so the result depends on the visiting
            // order, which the searches below rely on being the same for small and large boxes.
            if (d <= best_) {
                best_ = d;
                ref_ = refs[i];
                dtVcopy(point_, c);
            }
        }
    }
    dtPolyRef ref() const { return ref_; }
    const float* point() const { return point_; }
    // Still the search limit when nothing was found, so check ref() first.
    float distanceSqr() const { return best_; }

private:
    static constexpr float kRounding = 0.01f;  // m the measured point may stray out of the box

    const dtNavMeshQuery& q_;
    float p_[3];
    float best_;
    dtPolyRef ref_ = 0;
    float point_[3]{};
};

}  // namespace

// Returns the polygon nearest to `p`, or 0, and writes `nearest` only when one was found. The
// result may lie outside the half extents, as far out as the box's corner; callers needing a
// strict radius must check the distance.
dtPolyRef NavMesh::Impl::nearestPoly(const float* p, const float* halfExtents, const dtQueryFilter& filter,
                                     float* nearest) const {
    if (!query) return 0;
    // Squared distance to the corner of the full box, passed to each of the searches so that a
    // smaller box does not tighten the limit.
    const float reach = dtVlenSqr(halfExtents);
    // A wide search (a pedestrian's spawn point or destination, up to hundreds of metres)
    // looks in a small box first and widens it only while nothing near enough is found:
    // every polygon nearer than the best found lies in any box holding the sphere of that
    // radius (the margin covers the bounds' rounding), and the tiles and polygons of a
    // smaller box are visited in the same order, so the polygon chosen, ties included, is
    // the one the whole box gives.
    constexpr float kFirstBox = 8;  // m
    constexpr float kGrowth = 2;
    constexpr float kMargin = 2;    // m
    const float widest = std::min({halfExtents[0], halfExtents[1], halfExtents[2]});
    // Searches whose smallest half extent is at most 8 m skip the loop and go straight to the full
    // box below.
    for (float e = kFirstBox; e < widest; e *= kGrowth) {
        const float box[3] = {e, e, e};
        float d2 = 0;
        const dtPolyRef ref = nearestIn(p, box, reach, filter, nearest, d2);
        // A box holding the whole mesh is the whole search.
        bool whole = true;
        for (int i = 0; i < 3; ++i) whole = whole && p[i] - e <= bmin[i] - 1 && p[i] + e >= bmax[i] + 1;
        if (ref == 0 && !whole) continue;
        // A hit at 5 m in the 8 m box needs 7 m and is final. A hit at 9 m, possible towards the
        // box's corner, needs 11 m, so a closer polygon could lie outside and one more search in a
        // fitting box decides.
        const float r = std::sqrt(d2) + kMargin;
        if (ref == 0 || whole || r <= e) return ref;
        // Never larger than what the caller asked for on any axis.
        const float fit[3] = {std::min(r, halfExtents[0]), std::min(r, halfExtents[1]), std::min(r, halfExtents[2])};
        return nearestIn(p, fit, reach, filter, nearest, d2);
    }
    float d2 = 0;
    return nearestIn(p, halfExtents, reach, filter, nearest, d2);
}

// One box search. When it returns 0, neither `nearest` nor `distanceSqr` is written.
dtPolyRef NavMesh::Impl::nearestIn(const float* p, const float* halfExtents, float reach, const dtQueryFilter& filter,
                                   float* nearest, float& distanceSqr) const {
    // Keep the box inside the mesh's bounds: a huge box would walk a huge range of tiles.
    float qmin[3], qmax[3], c[3], e[3];
    for (int i = 0; i < 3; ++i) {
        // With bounds of 0 to 100, a point at 50 and a half extent of 1000, the box becomes -1 to
        // 101. Its centre may move away from the point, but distances are still measured from the
        // point itself.
        qmin[i] = std::max(p[i] - halfExtents[i], bmin[i] - 1.0f);
        qmax[i] = std::min(p[i] + halfExtents[i], bmax[i] + 1.0f);
        // The box misses the mesh altogether on this axis.
        if (qmin[i] > qmax[i]) return 0;
        c[i] = 0.5f * (qmin[i] + qmax[i]);
        e[i] = 0.5f * (qmax[i] - qmin[i]);
    }
    NearestQuery q(*query, p, reach);
    query->queryPolygons(c, e, &filter, &q);
    if (q.ref() == 0) return 0;
    dtVcopy(nearest, q.point());
    distanceSqr = q.distanceSqr();
    return q.ref();
}

// Replaces the listed tiles. The slow building finishes before the mesh is touched, and the
// workers read this Impl, so carves and settings must be in place before the call.
void NavMesh::Impl::rebuildTiles(const std::vector<int>& tileIndices) {
    if (!nav || tileIndices.empty()) return;
    std::vector<TileBlob> blobs = buildTiles(*this, tileIndices);
    for (size_t i = 0; i < tileIndices.size(); ++i) {
        const int tx = tileIndices[i] % tilesX, tz = tileIndices[i] / tilesX;
        if (const dtMeshTile* old = nav->getTileAt(tx, tz, 0)) {
            // The count has to come off while the old header still exists, because removing the
            // tile frees its data.
            polygons -= old->header->polyCount;
            // The place must be free before addTile accepts a new tile there. Removal also changes
            // the slot's salt, so polygon references held from the old tile stop being valid.
            nav->removeTile(nav->getTileRef(old), nullptr, nullptr);
        }
        // The new tile has no ground, so its place stays empty.
        if (blobs[i].data == nullptr) continue;
        const int n = reinterpret_cast<const dtMeshHeader*>(blobs[i].data)->polyCount;
        // On success the mesh owns the data and frees it with the tile; on failure it is still
        // ours, hence the dtFree.
        if (dtStatusFailed(nav->addTile(blobs[i].data, blobs[i].size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(blobs[i].data);
            continue;
        }
        polygons += n;
    }
    // Once for the whole batch, even if a tile could not be added, since old tiles may be gone.
    ++version;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

// Starts over with a fresh Impl and carries over just the version, raised by one. Starting again
// from the initial number could make an old mesh and a new one look the same to a caller comparing
// versions.
void NavMesh::clear() {
    const uint64_t v = impl_->version;
    impl_ = std::make_unique<Impl>();
    impl_->version = v + 1;
}

// Counts polygons, so a mesh whose tiles hold no ground is empty too, although its Detour objects
// exist.
bool NavMesh::empty() const { return impl_->polygons == 0; }
const NavMeshBuildSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::polygonCount() const { return impl_->polygons; }
uint64_t NavMesh::version() const { return impl_->version; }

// Replaces whatever mesh was there. Input without walkable ground gives an empty mesh and a report
// with just the time; a Detour setup failure is logged and leaves the mesh cleared.
NavMeshBuildReport NavMesh::build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                  const std::string& tileCacheFile) {
    const auto t0 = std::chrono::steady_clock::now();
    clear();
    Impl& m = *impl_;
    m.settings = sanitized(settings);
    const NavMeshBuildSettings& s = m.settings;

    // Keep the usable triangles, with their build area ids: steep faces and blocking
    // geometry go in as blocking so that they still cut the ground beneath them.
    const float cosSlope = std::cos(s.agentMaxSlope * math::kDeg2Rad);
    // Maps input vertices to stored ones, -1 while unused. Vertices that no kept triangle uses are
    // not copied and so cannot stretch the mesh's bounds.
    std::vector<int> remap(geometry.vertices.size(), -1);
    bool badArea = false, badTriangle = false;
    const size_t triCount = geometry.indices.size() / 3;
    for (size_t t = 0; t < triCount; ++t) {
        const uint32_t* idx = &geometry.indices[t * 3];
        bool ok = true;
        for (int k = 0; k < 3; ++k)
            ok = ok && idx[k] < geometry.vertices.size() && math::isFinite(geometry.vertices[idx[k]]);
        if (!ok) {
            badTriangle = true;
            continue;
        }
        // A triangle without an entry in the area list blocks.
        int area = t < geometry.areas.size() ? geometry.areas[t] : kNavAreaNotWalkable;
        if (area != kNavAreaNotWalkable && (area < 0 || area >= kNavAreaCount)) {
            badArea = true;
            area = kNavAreaNotWalkable;
        }
        const Vec3& a = geometry.vertices[idx[0]];
        // The normal's y divided by its length is the cosine of the slope. With a limit of 45
        // degrees (0.707), a face of 30 degrees gives 0.866 and is walkable, while one of 60
        // degrees gives 0.5 and blocks.
        const Vec3 n = glm::cross(geometry.vertices[idx[1]] - a, geometry.vertices[idx[2]] - a);
        const float len = glm::length(n);
        if (!(len > 0)) continue;  // degenerate: covers no ground
        // Either winding is the same surface.
        const bool walkable = area != kNavAreaNotWalkable && std::abs(n.y) >= cosSlope * len;
        for (int k = 0; k < 3; ++k) {
            int& r = remap[idx[k]];
            if (r < 0) {
                r = int(m.verts.size() / 3);
                const Vec3& v = geometry.vertices[idx[k]];
                m.verts.insert(m.verts.end(), {v.x, v.y, v.z});
            }
            m.tris.push_back(r);
        }
        // Shifted by one because Recast keeps 0 for blocked ground; the tile builder shifts it
        // back.
        m.triAreas.push_back(walkable ? (unsigned char)(area + 1) : (unsigned char)RC_NULL_AREA);
    }
    if (badTriangle) Log::warning("NavMesh: left out triangles with a bad index or a non-finite corner");
    if (badArea) Log::warning("NavMesh: areas outside 0.." + std::to_string(kNavAreaCount - 1) +
                              " were built as not walkable");
    NavMeshBuildReport report;
    // Blocking triangles alone make no mesh, so this returns before any Detour object is
    // allocated.
    if (m.tris.empty() || std::none_of(m.triAreas.begin(), m.triAreas.end(), [](unsigned char a) { return a; })) {
        m.verts.clear();
        m.tris.clear();
        m.triAreas.clear();
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return report;
    }
    rcCalcBounds(m.verts.data(), int(m.verts.size() / 3), m.bmin, m.bmax);
    m.bmax[1] += s.agentHeight;

    // Tiles: doubled in size until the mesh can address them all.
    m.tileSize = s.tileSize;
    // For example, 100 by 100 tiles need 14 bits; doubling the size gives 50 by 50, which fits in
    // 12. At 4096 cells the growth stops whatever the count.
    for (;;) {
        m.tileWorld = float(m.tileSize) * s.cellSize;
        m.tilesX = std::max(1, int(std::ceil((m.bmax[0] - m.bmin[0]) / m.tileWorld)));
        m.tilesZ = std::max(1, int(std::ceil((m.bmax[2] - m.bmin[2]) / m.tileWorld)));
        if (bitsFor(m.tilesX * m.tilesZ) <= kMaxTileBits || m.tileSize >= 4096) break;
        m.tileSize *= 2;
    }
    const int tileBits = bitsFor(m.tilesX * m.tilesZ);
    // Tiles and polygons share 22 bits: 2500 tiles take 12 and leave 10, so up to 1024 polygons in
    // a tile.
    const int polyBits = 22 - tileBits;
    // The tile builder's border in metres. If it were smaller than the real one, tiles would miss
    // triangles that lie in their border.
    m.borderWorld = float(int(std::ceil(s.agentRadius / s.cellSize)) + 3) * s.cellSize;

    // Lists each triangle in the tiles whose bordered square its x and z box reaches, so one
    // triangle can appear in several.
    m.tileTris.assign(size_t(m.tilesX * m.tilesZ), {});
    for (size_t t = 0; t < m.triAreas.size(); ++t) {
        float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        for (int k = 0; k < 3; ++k) {
            const float* v = &m.verts[size_t(m.tris[t * 3 + size_t(k)]) * 3];
            lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
        }
        auto cell = [&](float v, float origin, int n) {
            return std::clamp(int(std::floor((v - origin) / m.tileWorld)), 0, n - 1);
        };
        // With tiles of 16 m and a border of 1.5 m, a triangle from 14 to 14.6 m lies in tile 0
        // but also goes to tile 1, because 14.6 + 1.5 is past 16.
        const int x0 = cell(lo[0] - m.borderWorld, m.bmin[0], m.tilesX);
        const int x1 = cell(hi[0] + m.borderWorld, m.bmin[0], m.tilesX);
        const int z0 = cell(lo[1] - m.borderWorld, m.bmin[2], m.tilesZ);
        const int z1 = cell(hi[1] + m.borderWorld, m.bmin[2], m.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) m.tileTris[size_t(z * m.tilesX + x)].push_back(int(t));
    }

    dtNavMeshParams params{};
    // Tile (0, 0) starts at the same corner from which the builder places its tiles.
    rcVcopy(params.orig, m.bmin);
    params.tileWidth = m.tileWorld;
    params.tileHeight = m.tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    m.nav.reset(dtAllocNavMesh());
    m.query.reset(dtAllocNavMeshQuery());
    if (!m.nav || dtStatusFailed(m.nav->init(&params)) || !m.query) {
        Log::error("NavMesh: could not set up a mesh of " + std::to_string(m.tilesX * m.tilesZ) + " tiles");
        // Destroys the Impl that `m` and `s` refer to, so neither may be used after this; the
        // report is a separate object.
        clear();
        return report;
    }
    // Computed after the geometry, settings and tile layout are stored, since the key is taken
    // from `m`.
    const uint64_t cacheKey = tileCacheFile.empty() ? 0 : NavMeshTileCache::key(m);
    if (!tileCacheFile.empty() && NavMeshTileCache::load(tileCacheFile, cacheKey, m)) {
        report.fromCache = true;
        // Loading bypasses rebuildTiles, which would otherwise raise the version.
        ++m.version;
    } else {
        std::vector<int> all(size_t(m.tilesX * m.tilesZ));
        for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        m.rebuildTiles(all);
        if (!tileCacheFile.empty()) NavMeshTileCache::save(tileCacheFile, cacheKey, m);
    }
    if (dtStatusFailed(m.query->init(m.nav.get(), s.maxSearchNodes))) {
        Log::error("NavMesh: could not set up the path search");
        clear();
        return report;
    }
    // Output buffer for calculatePath, sized from the search node limit. It is shared, as is the
    // query with its node pool, so two path searches on one mesh must not run at the same time.
    m.pathScratch.resize(size_t(s.maxSearchNodes) + 1);

    for (int i = 0; i < m.nav->getMaxTiles(); ++i) {
        // Detour's non-const getTile is private, so the cast picks the public const one. Slots
        // without a header are unused.
        const dtMeshTile* tile = static_cast<const dtNavMesh&>(*m.nav).getTile(i);
        if (tile->header) ++report.tiles;
    }
    report.polygons = m.polygons;
    report.tileSize = m.tileSize;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return report;
}

// Compares the new list with the old one and rebuilds just the tiles near carves that came or
// went. A moved carve counts as both, which restores the ground at its old place and cuts it at
// the new one.
void NavMesh::setCarves(std::vector<NavMeshCarve> carves) {
    Impl& m = *impl_;
    carves.erase(std::remove_if(carves.begin(), carves.end(), [](const NavMeshCarve& c) { return !finiteCarve(c); }),
                 carves.end());
    if (!m.nav) {
        m.carves = std::move(carves);
        return;
    }
    std::vector<char> dirty(size_t(m.tilesX * m.tilesZ), 0);
    bool any = false;
    auto touch = [&](const NavMeshCarve& c) {
        const auto fp = carveFootprint(c, m.settings.agentRadius);
        auto cell = [&](float v, float origin, int n) {
            return std::clamp(int(std::floor((v - origin) / m.tileWorld)), 0, n - 1);
        };
        // Without this test the clamp in `cell` would pull a carve far outside the mesh onto the
        // edge tiles and rebuild them for nothing.
        if (fp[2] < m.bmin[0] - m.borderWorld || fp[0] > m.bmax[0] + m.borderWorld ||
            fp[3] < m.bmin[2] - m.borderWorld || fp[1] > m.bmax[2] + m.borderWorld)
            return;
        // Widened by the border as for triangles: a carve just outside a tile still changes the
        // cells its edge is built from.
        for (int z = cell(fp[1] - m.borderWorld, m.bmin[2], m.tilesZ); z <= cell(fp[3] + m.borderWorld, m.bmin[2], m.tilesZ); ++z)
            for (int x = cell(fp[0] - m.borderWorld, m.bmin[0], m.tilesX); x <= cell(fp[2] + m.borderWorld, m.bmin[0], m.tilesX); ++x)
                dirty[size_t(z * m.tilesX + x)] = 1, any = true;
    };
    for (const NavMeshCarve& c : carves)
        if (std::find(m.carves.begin(), m.carves.end(), c) == m.carves.end()) touch(c);
    for (const NavMeshCarve& c : m.carves)
        if (std::find(carves.begin(), carves.end(), c) == carves.end()) touch(c);
    // After the comparison, which needs the old list, and before the rebuild, which cuts with the
    // new one.
    m.carves = std::move(carves);
    // Setting the same carves again costs no rebuild and leaves the version alone.
    if (!any) return;
    std::vector<int> tiles;
    for (size_t i = 0; i < dirty.size(); ++i)
        if (dirty[i]) tiles.push_back(int(i));
    m.rebuildTiles(tiles);
}

// On a miss, `found` is left as the hit was created and the position is the query point itself,
// provided that point was finite.
NavMeshHit NavMesh::samplePosition(const Vec3& point, float maxDistance, int areaMask) const {
    NavMeshHit hit;
    if (!math::isFinite(point)) return hit;
    hit.position = point;
    if (empty() || !(maxDistance >= 0)) return hit;  // also refuses NaN
    // Keeps the squared distances finite when a caller passes infinity.
    const float d = std::min(maxDistance, 1e7f);
    const float p[3] = {point.x, point.y, point.z};
    const float ext[3] = {d, d, d};
    const dtQueryFilter filter = Impl::filterFor(areaMask);
    float nearest[3];
    const dtPolyRef ref = impl_->nearestPoly(p, ext, filter, nearest);
    if (ref == 0) return hit;
    const Vec3 found(nearest[0], nearest[1], nearest[2]);
    const float dist = glm::distance(found, point);
    // The box search reaches into its corners: a distance of 10 allows hits up to about 17.3 away,
    // so one at 12 is refused here.
    if (!(dist <= d)) return hit;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // The unchecked lookup is enough because the reference has just come from this mesh.
    impl_->nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    hit.found = true;
    hit.position = found;
    hit.distance = dist;
    hit.area = poly->getArea();
    return hit;
}

// Snaps both ends to the mesh, finds a chain of polygons between them, then pulls it straight into
// corners. An early return gives a path without corners.
NavMeshPath NavMesh::calculatePath(const Vec3& from, const Vec3& to, int areaMask) const {
    NavMeshPath path;
    const Impl& m = *impl_;
    if (empty() || !math::isFinite(from) || !math::isFinite(to)) return path;
    const dtQueryFilter filter = Impl::filterFor(areaMask);
    const float r = m.settings.pointSearchDistance;
    // Looks at least an agent's height up and down, so that points given at head level still find
    // the ground when the search distance is small.
    const float ext[3] = {r, std::max(r, m.settings.agentHeight), r};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    float start[3], end[3];
    const dtPolyRef startRef = m.nearestPoly(a, ext, filter, start);
    const dtPolyRef endRef = m.nearestPoly(b, ext, filter, end);
    if (startRef == 0 || endRef == 0) return path;
    int n = 0;
    dtPolyRef* polys = m.pathScratch.data();
    const dtStatus st = m.query->findPath(startRef, endRef, start, end, &filter, polys, &n,
                                          int(m.pathScratch.size()));
    if (dtStatusFailed(st) || n == 0) return path;
    // When the target cannot be reached, the search still succeeds with a chain towards the
    // polygon it found closest. The end moves to that polygon's nearest point, so the corners stay
    // on the mesh.
    if (polys[n - 1] != endRef) {
        float clamped[3];
        if (dtStatusFailed(m.query->closestPointOnPoly(polys[n - 1], end, clamped, nullptr))) return path;
        dtVcopy(end, clamped);
    }
    // The straight path turns at most once per polygon, plus the start and the end.
    std::vector<float> corners(size_t(n + 2) * 3);
    int count = 0;
    if (dtStatusFailed(m.query->findStraightPath(start, end, polys, n, corners.data(), nullptr, nullptr, &count,
                                                 n + 2, 0)))
        return path;
    path.status = polys[n - 1] == endRef ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
    path.polygonCount = n;
    for (int i = 0; i < count; ++i) path.corners.emplace_back(corners[size_t(i) * 3], corners[size_t(i) * 3 + 1], corners[size_t(i) * 3 + 2]);
    return path;
}

// Bounds of the mesh's own polygon vertices, not of the input geometry, measured once per version
// and kept. It returns false, leaving `min` and `max` untouched, when there is no vertex.
bool NavMesh::vertexBounds(Vec3& min, Vec3& max) const {
    if (!impl_->nav) return false;
    Impl::VertexBounds& kept = impl_->vertexBounds;
    if (!kept.measured || kept.version != impl_->version) {
        const dtNavMesh& nav = *impl_->nav;
        // Reversed infinities, so the first vertex sets both ends.
        Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
        bool any = false;
        for (int i = 0; i < nav.getMaxTiles(); ++i) {
            const dtMeshTile* tile = nav.getTile(i);
            if (!tile->header) continue;
            for (int v = 0; v < tile->header->vertCount; ++v) {
                const Vec3 p(tile->verts[v * 3], tile->verts[v * 3 + 1], tile->verts[v * 3 + 2]);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
                any = true;
            }
        }
        // A mesh without vertices is remembered as well, so it is not scanned again until the
        // version changes.
        kept = {true, impl_->version, any, lo, hi};
    }
    if (!kept.found) return false;
    min = kept.min;
    max = kept.max;
    return true;
}

// Copies the mesh out as plain triangles. They span the polygon corners without the detail
// heights, and vertices on tile borders are repeated for each tile.
NavMeshTriangulation NavMesh::triangulation() const {
    NavMeshTriangulation out;
    const Impl& m = *impl_;
    if (!m.nav) return out;
    const dtNavMesh& nav = *m.nav;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* tile = nav.getTile(i);
        if (!tile->header) continue;
        // Polygon indices count from the start of their tile, so they are shifted by the vertices
        // already written.
        const auto base = uint32_t(out.vertices.size());
        for (int v = 0; v < tile->header->vertCount; ++v)
            out.vertices.emplace_back(tile->verts[v * 3], tile->verts[v * 3 + 1], tile->verts[v * 3 + 2]);
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            // A fan from the first corner, which works because the polygons are convex: five
            // corners give 0 1 2, 0 2 3 and 0 3 4, each with its own area entry.
            for (int k = 2; k < poly.vertCount; ++k) {
                out.indices.insert(out.indices.end(),
                                   {base + poly.verts[0], base + poly.verts[k - 1], base + poly.verts[k]});
                out.areas.push_back(poly.getArea());
            }
        }
    }
    return out;
}

}  // namespace engine
