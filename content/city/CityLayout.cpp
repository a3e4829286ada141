/*
 * Turns a parsed city description into world geometry: blocks, junctions, roads with lanes, ground
 * patches, buildings, trees, lamp posts and parked vehicles. Streets lie on the lines of a grid
 * centred on the origin, and cells between the lines become blocks. The work runs as a fixed chain
 * of steps that share one half-built layout and a few lookup tables, so a step may read only what
 * earlier steps have filled in. Input that makes no sensible city throws an internal fault naming
 * the source line, which the public entry point turns into an error and an empty result. The small
 * queries at the top work on a finished lane or layout.
 */
#include "content/city/CityLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/Random.h"

namespace content {

using engine::Vec3;

const char* surfaceTag(Surface surface) {
    switch (surface) {
        case Surface::Street: return "street";
        case Surface::Pavement: return "pavement";
        case Surface::Grass: return "grass";
        case Surface::Sand: return "sand";
        case Surface::Water: return "Water";
    }
    // Reached by a value that none of the cases lists, which then counts as street.
    return "street";
}

// Streets are left out although they are solid ground: this says where someone on foot belongs,
// not what would hold them up.
bool isWalkable(Surface surface) {
    return surface == Surface::Pavement || surface == Surface::Grass || surface == Surface::Sand;
}

float Lane::length() const { return glm::length(end - start); }

// Evenly spaced points including both ends. The step count is rounded up, so gaps never exceed the
// spacing, which is itself raised to at least 1 m: a 25 m lane at spacing 10 gives 3 steps and 4
// points about 8.33 m apart. A lane of no length still yields two points, both at its start.
std::vector<Vec3> Lane::points(float spacing) const {
    spacing = std::max(spacing, 1.0f);
    const int steps = std::max(1, int(std::ceil(length() / spacing)));
    std::vector<Vec3> out;
    out.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) out.push_back(glm::mix(start, end, float(i) / float(steps)));
    return out;
}

// A linear search returning the first match, so on an edge shared by two patches the one laid
// earlier wins. The pointer refers into this layout's own list and goes stale when that list
// changes. Null means the point is on no patch.
const GroundPatch* CityLayout::groundAt(float x, float z) const {
    for (const GroundPatch& p : ground)
        if (p.rect.contains(x, z)) return &p;
    return nullptr;
}

namespace {

// Thrown inside the generator only, caught by generate() and turned into a CityError.
struct LayoutFault {
    // 0 when the fault belongs to the whole city and not to one statement of the source.
    int line;
    std::string message;
};

const char* areaName(AreaKind k) {
    switch (k) {
        case AreaKind::Park: return "park";
        case AreaKind::Water: return "water";
        case AreaKind::Square: return "square";
    }
    return "area";
}

std::string cellText(int c, int r) { return "(" + std::to_string(c) + ", " + std::to_string(r) + ")"; }

// Right of a horizontal heading in this left-handed, Y-up world: facing +Z, +X is right.
Vec3 rightOf(const Vec3& heading) { return {heading.z, 0, -heading.x}; }

// Degrees, 0 facing +Z and growing towards +X: a heading of (1, 0, 0) gives atan2(1, 0), which is
// 90.
float yawOf(const Vec3& heading) { return std::atan2(heading.x, heading.z) * engine::math::kRad2Deg; }

// Good for one run only. It keeps a reference to the data and pointers into its street list, so
// the data must outlive it and stay unchanged meanwhile.
class Generator {
public:
    explicit Generator(const CityData& d) : d_(d) {}

    // The order matters. Block edges need the street widths indexed first, roads are cut at the
    // junctions found, junction ways need roads and lanes, signal lamps need those ways, and
    // parking needs both the roads and the chosen start.
    CityLayout run() {
        out_.kerbHeight = d_.kerbHeight;
        indexStreets();
        assignAreas();
        checkAreaInteriors();
        findJunctions();
        layRoads();
        connectJunctions();
        layGround();
        placeBuildings();
        placeTrees();
        placeLampPosts();
        placeStart();
        placeParked();
        // The explicit move is needed because a member is not moved from on return by itself. It
        // leaves the generator's layout emptied.
        return std::move(out_);
    }

private:
    // --- grid -----------------------------------------------------------------------
    float colX(int i) const { return (float(i) - float(d_.columns) * 0.5f) * d_.blockSize; }
    float rowZ(int j) const { return (float(j) - float(d_.rows) * 0.5f) * d_.blockSize; }

    // The lane count of a two-way street is per direction. One lane each way at 3.5 m with 2 m
    // parking strips gives 2 * 3.5 + 2 * 2 = 11 m.
    float streetWidth(const StreetDef& s) const {
        const int lanes = s.oneWay ? s.lanes : 2 * s.lanes;
        return float(lanes) * d_.laneWidth + (s.parking ? 2 * d_.parkingWidth : 0.0f);
    }
    // Half the width of the street on a column line, or 0 where the line has none. It holds for
    // the whole line, even past the ends of the street, so block edges stay aligned along the
    // city.
    float hwX(int i) const { return ns_[size_t(i)] ? streetWidth(*ns_[size_t(i)]) * 0.5f : 0.0f; }
    float hwZ(int j) const { return ew_[size_t(j)] ? streetWidth(*ew_[size_t(j)]) * 0.5f : 0.0f; }

    // Segment of column line i between row lines r and r + 1.
    bool nsSeg(int i, int r) const {
        // The range test lets callers ask about segments beyond the rim, such as r = -1, and get a
        // plain no. Column lines run from 0 to columns inclusive, segments only to rows - 1.
        if (i < 0 || i > d_.columns || r < 0 || r >= d_.rows) return false;
        const StreetDef* s = ns_[size_t(i)];
        return s && r >= s->from && r < s->to;
    }
    // Segment of row line j between column lines c and c + 1.
    bool ewSeg(int j, int c) const {
        if (j < 0 || j > d_.rows || c < 0 || c >= d_.columns) return false;
        const StreetDef* s = ew_[size_t(j)];
        return s && c >= s->from && c < s->to;
    }

    // Builds the line-to-street lookup that the width and segment queries read. Each line has room
    // for one street, and the line numbers must already be within the grid, since they index the
    // tables directly.
    void indexStreets() {
        ns_.assign(size_t(d_.columns) + 1, nullptr);
        ew_.assign(size_t(d_.rows) + 1, nullptr);
        for (const StreetDef& s : d_.streets)
            (s.axis == StreetAxis::NorthSouth ? ns_ : ew_)[size_t(s.line)] = &s;
    }

    // --- areas ----------------------------------------------------------------------
    int& cellBlock(int c, int r) { return cellBlock_[size_t(r) * size_t(d_.columns) + size_t(c)]; }
    // -1 outside the grid, so that code looking at the cells around a line needs no special case
    // at the rim.
    int blockAt(int c, int r) const {
        if (c < 0 || r < 0 || c >= d_.columns || r >= d_.rows) return -1;
        return cellBlock_[size_t(r) * size_t(d_.columns) + size_t(c)];
    }

    // Gives every cell a block: first each area claims its cells, then each cell left over becomes
    // a block of its own with the default kind. Areas go first so that block i is area i for all
    // areas, which the beach check at the end relies on.
    void assignAreas() {
        cellBlock_.assign(size_t(d_.columns) * size_t(d_.rows), -1);
        std::vector<int> areaOfBlock;
        for (const AreaDef& a : d_.areas) {
            const int id = int(out_.blocks.size());
            for (int r = a.row0; r <= a.row1; ++r)
                for (int c = a.column0; c <= a.column1; ++c) {
                    int& b = cellBlock(c, r);
                    // Cells start at -1, so an index here means an earlier area has taken the
                    // cell. The message names both areas, with the later one's line as the place
                    // of the fault.
                    if (b >= 0) {
                        const AreaDef& other = d_.areas[size_t(areaOfBlock[size_t(b)])];
                        throw LayoutFault{a.sourceLine, std::string(areaName(a.kind)) + ": cell " +
                                                            cellText(c, r) + " is already in the " +
                                                            areaName(other.kind) + " of line " +
                                                            std::to_string(other.sourceLine)};
                    }
                    b = id;
                }
            Block blk;
            blk.kind = a.kind == AreaKind::Park    ? BlockKind::Park
                       : a.kind == AreaKind::Water ? BlockKind::Water
                                                   : BlockKind::Square;
            blk.column0 = a.column0;
            blk.row0 = a.row0;
            blk.column1 = a.column1;
            blk.row1 = a.row1;
            out_.blocks.push_back(blk);
            areaOfBlock.push_back(int(&a - d_.areas.data()));
            // Kept in step with the block list, one entry per block, because layGround looks the
            // beach up by block index. Single cells below push a 0 for the same reason.
            beach_.push_back(a.beach);
        }
        for (int r = 0; r < d_.rows; ++r)
            for (int c = 0; c < d_.columns; ++c)
                if (cellBlock(c, r) < 0) {
                    cellBlock(c, r) = int(out_.blocks.size());
                    Block blk;
                    blk.column0 = blk.column1 = c;
                    blk.row0 = blk.row1 = r;
                    out_.blocks.push_back(blk);
                    beach_.push_back(0);
                }
        for (Block& b : out_.blocks) {
            // From street edge to street edge, using only the lines around the block. With 100 m
            // cells and 10 m streets a single cell is 90 m wide, and an area two cells wide is 190
            // m because it swallows the line in its middle.
            b.rect = {colX(b.column0) + hwX(b.column0), rowZ(b.row0) + hwZ(b.row0),
                      colX(b.column1 + 1) - hwX(b.column1 + 1), rowZ(b.row1 + 1) - hwZ(b.row1 + 1)};
            // Four pavement widths leave at least two for the interior once a pavement is taken
            // off each side. It also catches streets so wide that the rectangle would turn inside
            // out.
            if (b.rect.width() < 4 * d_.pavementWidth || b.rect.depth() < 4 * d_.pavementWidth)
                throw LayoutFault{0, "block " + cellText(b.column0, b.row0) +
                                         " is too narrow for its streets: make 'block' larger"};
            b.inner = b.rect.shrunk(d_.pavementWidth);
        }
        for (size_t i = 0; i < d_.areas.size(); ++i)
            if (d_.areas[i].kind == AreaKind::Water) {
                const GroundRect& in = out_.blocks[i].inner;
                // The beach lies on both sides, so twice its width must be less than the shorter
                // side: in an interior 40 m across, 20 m of beach is refused and 19 m leaves 2 m
                // of water.
                if (2 * d_.areas[i].beach >= std::min(in.width(), in.depth()))
                    throw LayoutFault{d_.areas[i].sourceLine, "water: the beach leaves no water"};
            }
    }

    void checkAreaInteriors() {
        for (const AreaDef& a : d_.areas) {
            auto fault = [&](const StreetDef* s) {
                throw LayoutFault{s->sourceLine, "street: runs inside the " + std::string(areaName(a.kind)) +
                                                     " of line " + std::to_string(a.sourceLine)};
            };
            for (int i = a.column0 + 1; i <= a.column1; ++i)
                for (int r = a.row0; r <= a.row1; ++r)
                    if (nsSeg(i, r)) fault(ns_[size_t(i)]);
            for (int j = a.row0 + 1; j <= a.row1; ++j)
                for (int c = a.column0; c <= a.column1; ++c)
                    if (ewSeg(j, c)) fault(ew_[size_t(j)]);
        }
    }

    // --- junctions ------------------------------------------------------------------
    struct NodeWays {
        // North is +Z and east is +X. The fields are filled by position in waysAt, so their order
        // must match the list there.
        bool n = false, e = false, s = false, w = false;
        int count() const { return int(n) + int(e) + int(s) + int(w); }
        bool straight() const { return count() == 2 && ((n && s) || (e && w)); }
    };
    NodeWays waysAt(int i, int j) const { return {nsSeg(i, j), ewSeg(j, i), nsSeg(i, j - 1), ewSeg(j, i - 1)}; }

    // Makes a junction wherever streets cross, branch or turn a corner. A point with no street, or
    // with one running straight through, is passed over, and a loose end is an error. Settings
    // given for single junctions are applied afterwards, over the defaults.
    void findJunctions() {
        for (int j = 0; j <= d_.rows; ++j)
            for (int i = 0; i <= d_.columns; ++i) {
                const NodeWays w = waysAt(i, j);
                if (w.count() == 0 || w.straight()) continue;
                if (w.count() == 1) {
                    // With exactly one arm, the street on that arm's axis exists, so the pointer
                    // chosen here is never null.
                    const StreetDef* s = (w.n || w.s) ? ns_[size_t(i)] : ew_[size_t(j)];
                    throw LayoutFault{s->sourceLine, "street: ends at " + cellText(i, j) +
                                                         " where no other street meets it"};
                }
                Junction jn;
                jn.column = i;
                jn.row = j;
                jn.centre = {colX(i), 0, rowZ(j)};
                // What gets past the tests above has an arm on each axis, as two arms on one axis
                // alone would be straight. Both half widths therefore come from real streets.
                jn.rect = {colX(i) - hwX(i), rowZ(j) - hwZ(j), colX(i) + hwX(i), rowZ(j) + hwZ(j)};
                jn.control = d_.junctionDefault.control;
                jn.greenTime = d_.junctionDefault.greenTime;
                junctionAt_[{i, j}] = int(out_.junctions.size());
                out_.junctions.push_back(jn);
            }
        for (const JunctionDef& def : d_.junctions) {
            auto it = junctionAt_.find({def.column, def.row});
            // Naming a point that a street merely passes straight through is an error too, since
            // no junction was made there.
            if (it == junctionAt_.end())
                throw LayoutFault{def.sourceLine, "junction: streets do not meet at " +
                                                       cellText(def.column, def.row)};
            Junction& jn = out_.junctions[size_t(it->second)];
            jn.control = def.control;
            jn.greenTime = def.greenTime;
        }
    }

    int junctionIndex(int i, int j) const {
        auto it = junctionAt_.find({i, j});
        return it == junctionAt_.end() ? -1 : it->second;
    }

    // --- roads and lanes ------------------------------------------------------------
    void layRoads() {
        // Cuts each street into roads that run from junction to junction. A street from 0 to 4
        // with junctions at 0, 2 and 4 becomes the roads 0 to 2 and 2 to 4, as points 1 and 3 are
        // skipped.
        for (const StreetDef& s : d_.streets) {
            const bool ns = s.axis == StreetAxis::NorthSouth;
            int start = s.from;
            for (int k = s.from + 1; k <= s.to; ++k) {
                const int jn = ns ? junctionIndex(s.line, k) : junctionIndex(k, s.line);
                if (jn < 0 && k < s.to) continue;
                addRoad(s, start, k);
                start = k;
            }
        }
    }

    // Builds the road between grid points a and b of a street, where a < b, so its from end is the
    // south or west one whichever way traffic runs.
    void addRoad(const StreetDef& s, int a, int b) {
        const bool ns = s.axis == StreetAxis::NorthSouth;
        Road road;
        road.axis = s.axis;
        road.line = s.line;
        road.oneWay = s.oneWay;
        road.parking = s.parking;
        road.width = streetWidth(s);
        road.sourceLine = s.sourceLine;
        road.fromJunction = ns ? junctionIndex(s.line, a) : junctionIndex(a, s.line);
        road.toJunction = ns ? junctionIndex(s.line, b) : junctionIndex(b, s.line);
        // Each end of the rectangle below is drawn in by the crossing line's half width, so the
        // road stops at the junction's edge and does not overlap it.
        const float hw = road.width * 0.5f;
        if (ns)
            road.rect = {colX(s.line) - hw, rowZ(a) + hwZ(a), colX(s.line) + hw, rowZ(b) - hwZ(b)};
        else
            road.rect = {colX(a) + hwX(a), rowZ(s.line) - hw, colX(b) - hwX(b), rowZ(s.line) + hw};
        // The index the road will have once it is appended at the end of this method. The lanes
        // need it earlier, so nothing may append another road in between.
        const int roadIndex = int(out_.roads.size());

        const Vec3 axis = ns ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        const Vec3 mid = road.rect.centre();
        const float halfLen = (ns ? road.rect.depth() : road.rect.width()) * 0.5f;
        const float w = d_.laneWidth;
        // The offset is measured to the right of the lane's own heading. The same positive offset
        // therefore puts opposite headings on opposite sides of the road, which makes traffic keep
        // right.
        auto addLane = [&](const Vec3& heading, float offset, int index) {
            Lane lane;
            lane.road = roadIndex;
            lane.direction = heading;
            lane.width = w;
            lane.index = index;
            const Vec3 c = mid + rightOf(heading) * offset;
            lane.start = c - heading * halfLen;
            lane.end = c + heading * halfLen;
            // A lane running against the road's axis starts at the road's far end, so its two
            // junctions are swapped.
            const bool forward = glm::dot(heading, axis) > 0;
            lane.fromJunction = forward ? road.fromJunction : road.toJunction;
            lane.toJunction = forward ? road.toJunction : road.fromJunction;
            road.lanes.push_back(int(out_.lanes.size()));
            out_.lanes.push_back(lane);
        };
        if (s.oneWay) {
            const Vec3 heading = axis * float(s.direction);
            // One-way lanes are centred on the road, index 0 leftmost: three lanes of 3 m get the
            // offsets -3, 0 and 3.
            for (int k = 0; k < s.lanes; ++k) addLane(heading, (float(k) + 0.5f) * w - float(s.lanes) * w * 0.5f, k);
        } else {
            // Two-way lanes count outwards from the centre line in each direction: at 3.5 m wide,
            // lanes 0 and 1 have the offsets 1.75 and 5.25.
            for (int k = 0; k < s.lanes; ++k) addLane(axis, (float(k) + 0.5f) * w, k);
            for (int k = 0; k < s.lanes; ++k) addLane(-axis, (float(k) + 0.5f) * w, k);
        }
        // The strips take the outermost parts of the road's rectangle. streetWidth has added this
        // room, so they do not reach into the lanes.
        if (s.parking) {
            const float pw = d_.parkingWidth;
            if (ns) {
                out_.parkingStrips.push_back({road.rect.minX, road.rect.minZ, road.rect.minX + pw, road.rect.maxZ});
                out_.parkingStrips.push_back({road.rect.maxX - pw, road.rect.minZ, road.rect.maxX, road.rect.maxZ});
            } else {
                out_.parkingStrips.push_back({road.rect.minX, road.rect.minZ, road.rect.maxX, road.rect.minZ + pw});
                out_.parkingStrips.push_back({road.rect.minX, road.rect.maxZ - pw, road.rect.maxX, road.rect.maxZ});
            }
        }
        out_.roads.push_back(std::move(road));
    }

    // Lists, for each junction, the ways leading off it with the lanes that enter and leave there,
    // then checks that traffic can both arrive and depart.
    void connectJunctions() {
        // In the order north, east, south, west, matching present below. Absent ways are not
        // stored, so an index into a junction's ways is not a compass direction.
        const Vec3 dirs[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
        for (size_t ji = 0; ji < out_.junctions.size(); ++ji) {
            Junction& jn = out_.junctions[ji];
            const NodeWays nw = waysAt(jn.column, jn.row);
            const bool present[4] = {nw.n, nw.e, nw.s, nw.w};
            bool anyIn = false, anyOut = false;
            int line = 0;
            for (int k = 0; k < 4; ++k) {
                if (!present[k]) continue;
                JunctionWay way;
                way.direction = dirs[k];
                for (size_t ri = 0; ri < out_.roads.size(); ++ri) {
                    const Road& r = out_.roads[ri];
                    const bool alongNs = k == 0 || k == 2;
                    if ((r.axis == StreetAxis::NorthSouth) != alongNs) continue;
                    // The road north or east of the junction starts there; south or west ends there.
                    if ((k < 2 && r.fromJunction == int(ji)) || (k >= 2 && r.toJunction == int(ji)))
                        way.road = int(ri);
                }
                // A road is found for every way present: its segment is part of a street, and
                // layRoads cut that street here.
                const Road& road = out_.roads[size_t(way.road)];
                line = road.sourceLine;
                way.twoWay = !road.oneWay;
                Vec3 in(0), outp(0);
                for (int li : road.lanes) {
                    const Lane& l = out_.lanes[size_t(li)];
                    // A lane of this road that does not end at the junction must start there, so
                    // the two lists share out all its lanes.
                    if (l.toJunction == int(ji)) {
                        way.entryLanes.push_back(li);
                        in += l.end;
                    } else {
                        way.exitLanes.push_back(li);
                        outp += l.start;
                    }
                }
                // The middle of the junction's edge on this side. It stands in where a one-way
                // road has no lane entering or none leaving; otherwise the point is the mean of
                // the lane ends.
                const Vec3 edge = jn.centre + dirs[k] * (k == 0 || k == 2 ? jn.rect.depth() : jn.rect.width()) * 0.5f;
                way.entryPoint = way.entryLanes.empty() ? edge : in / float(way.entryLanes.size());
                way.exitPoint = way.exitLanes.empty() ? edge : outp / float(way.exitLanes.size());
                anyIn = anyIn || !way.entryLanes.empty();
                anyOut = anyOut || !way.exitLanes.empty();
                jn.ways.push_back(std::move(way));
            }
            // One-way streets can all point at a junction or all away from it, which would trap
            // traffic or leave it unreachable. The line reported is that of the last way looked
            // at.
            if (!anyIn || !anyOut)
                throw LayoutFault{line, "street: the one-way streets at " + cellText(jn.column, jn.row) +
                                            (anyIn ? " leave no way out" : " leave no way in")};
        }
    }

    // --- ground ---------------------------------------------------------------------
    void patch(const GroundRect& r, Surface s, float top) {
        // Drops empty rectangles. layGround counts on this, because a grid line without a street
        // gives strips of zero width.
        if (r.width() <= 1e-4f || r.depth() <= 1e-4f) return;
        out_.ground.push_back({r, s, top});
    }
    // A ring `width` wide just inside `outer`.
    void ring(const GroundRect& outer, float width, Surface s, float top) {
        // The first two strips take the full width and the other two only the gap between them, so
        // corners are covered once. A ring 2 m wide in a 20 m square is two strips of 20 by 2 and
        // two of 2 by 16.
        const GroundRect in = outer.shrunk(width);
        patch({outer.minX, outer.minZ, outer.maxX, in.minZ}, s, top);
        patch({outer.minX, in.maxZ, outer.maxX, outer.maxZ}, s, top);
        patch({outer.minX, in.minZ, in.minX, in.maxZ}, s, top);
        patch({in.maxX, in.minZ, outer.maxX, in.maxZ}, s, top);
    }

    // Covers the whole bounds with patches in two passes: blocks first, then the strips along the
    // grid lines and around the rim.
    void layGround() {
        const float p = d_.pavementWidth, kerb = d_.kerbHeight;
        out_.bounds = {colX(0) - hwX(0) - p, rowZ(0) - hwZ(0) - p, colX(d_.columns) + hwX(d_.columns) + p,
                       rowZ(d_.rows) + hwZ(d_.rows) + p};
        for (size_t bi = 0; bi < out_.blocks.size(); ++bi) {
            const Block& b = out_.blocks[bi];
            switch (b.kind) {
                case BlockKind::Buildings: patch(b.rect, Surface::Pavement, kerb); break;
                // A square lies level with the street, unlike the other pavements, which are
                // raised by the kerb.
                case BlockKind::Square: patch(b.rect, Surface::Pavement, 0); break;
                case BlockKind::Park:
                    ring(b.rect, p, Surface::Pavement, kerb);
                    patch(b.inner, Surface::Grass, kerb);
                    break;
                case BlockKind::Water:
                    ring(b.rect, p, Surface::Pavement, kerb);
                    ring(b.inner, beach_[bi], Surface::Sand, kerb);
                    patch(b.inner.shrunk(beach_[bi]), Surface::Water, out_.waterLevel);
                    break;
            }
        }
        // The strips of the grid lines and the outer ring, one interval at a time: -1 is the
        // outer ring before line 0, 2k a line strip, 2k+1 the cells between lines k and k+1.
        struct Span {
            float lo, hi;
            int kind;  // 0 outer, 1 line, 2 cell
            int index;
        };
        auto spans = [&](int count, auto line, auto hw, float outerLo, float outerHi) {
            std::vector<Span> v;
            v.push_back({outerLo, line(0) - hw(0), 0, -1});
            for (int k = 0; k <= count; ++k) {
                v.push_back({line(k) - hw(k), line(k) + hw(k), 1, k});
                if (k < count) v.push_back({line(k) + hw(k), line(k + 1) - hw(k + 1), 2, k});
            }
            v.push_back({line(count) + hw(count), outerHi, 0, count});
            return v;
        };
        const auto xs = spans(d_.columns, [&](int i) { return colX(i); }, [&](int i) { return hwX(i); },
                              out_.bounds.minX, out_.bounds.maxX);
        const auto zs = spans(d_.rows, [&](int j) { return rowZ(j); }, [&](int j) { return hwZ(j); },
                              out_.bounds.minZ, out_.bounds.maxZ);
        for (const Span& sx : xs)
            for (const Span& sz : zs) {
                if (sx.kind == 2 && sz.kind == 2) continue;  // a cell: its block covers it
                const GroundRect r{sx.lo, sz.lo, sx.hi, sz.hi};
                if (sx.kind == 0 || sz.kind == 0) {
                    patch(r, Surface::Pavement, kerb);
                    continue;
                }
                bool road = false, inside = false;
                if (sx.kind == 1 && sz.kind == 1) {  // a crossing of two lines
                    road = waysAt(sx.index, sz.index).count() > 0;
                    // The crossing is inside an area when all four cells around it belong to one
                    // block. At the city's rim some of them are -1, so the test fails there.
                    const int b = blockAt(sx.index - 1, sz.index - 1);
                    inside = b >= 0 && b == blockAt(sx.index, sz.index - 1) && b == blockAt(sx.index - 1, sz.index) &&
                             b == blockAt(sx.index, sz.index);
                } else if (sx.kind == 1) {  // column line between two rows
                    road = nsSeg(sx.index, sz.index);
                    const int b = blockAt(sx.index - 1, sz.index);
                    inside = b >= 0 && b == blockAt(sx.index, sz.index);
                } else {  // row line between two columns
                    road = ewSeg(sz.index, sx.index);
                    const int b = blockAt(sx.index, sz.index - 1);
                    inside = b >= 0 && b == blockAt(sx.index, sz.index);
                }
                // An area's block already spans its inner lines, so a patch here would lie over
                // the same ground a second time.
                if (inside) continue;
                if (road) patch(r, Surface::Street, 0);
                else patch(r, Surface::Pavement, kerb);  // a footway where a street could run
            }
    }

    // --- buildings, trees, lamps ----------------------------------------------------
    void placeBuildings() {
        // Each placing step has its own generator, seeded from the city's seed plus a different
        // offset, so a change in how many numbers one step draws does not disturb the others.
        engine::Random rnd(d_.seed * 1000003ull + 11);
        const float halfCity = 0.5f * std::max(out_.bounds.width(), out_.bounds.depth());
        const auto& palette = d_.buildingColours;
        const int n = d_.lotsPerSide;
        for (size_t bi = 0; bi < out_.blocks.size(); ++bi) {
            const Block& b = out_.blocks[bi];
            if (b.kind != BlockKind::Buildings) continue;
            const float lw = b.inner.width() / float(n), ld = b.inner.depth() / float(n);
            for (int lz = 0; lz < n; ++lz)
                for (int lx = 0; lx < n; ++lx) {
                    // Some plots stay open: courtyards and small yards between houses.
                    const bool skip = rnd.value() < 0.08f;
                    GroundRect lot{b.inner.minX + lw * float(lx), b.inner.minZ + ld * float(lz),
                                   b.inner.minX + lw * float(lx + 1), b.inner.minZ + ld * float(lz + 1)};
                    // A separate setback for each side keeps the buildings from standing in a
                    // strict grid.
                    const float s0 = rnd.range(0.8f, 3.5f), s1 = rnd.range(0.8f, 3.5f);
                    const float s2 = rnd.range(0.8f, 3.5f), s3 = rnd.range(0.8f, 3.5f);
                    lot = {lot.minX + s0, lot.minZ + s1, lot.maxX - s2, lot.maxZ - s3};
                    const float dist = glm::length(Vec3(lot.centre().x, 0, lot.centre().z));
                    // 1 at the city's centre, falling evenly to 0 at three quarters of half its
                    // longer side, and 0 beyond that.
                    const float central = 1.0f - std::min(1.0f, dist / (0.75f * halfCity));
                    // Buildings get taller towards the centre. With central at 0.5 the factor is
                    // 0.6, so t falls between 0.27 and 0.6; with heights of 10 to 60 m that is
                    // 23.5 to 40 m.
                    const float t = (0.2f + 0.8f * central) * rnd.range(0.45f, 1.0f);
                    const float height = glm::mix(d_.buildingMinHeight, d_.buildingMaxHeight, t);
                    const Vec3 colour = palette[size_t(rnd.range(0, int(palette.size())))] * rnd.range(0.88f, 1.08f);
                    // Tested only after all the draws, so a plot left open or too small uses up as
                    // many numbers as a built one and the later plots keep their values.
                    if (skip || lot.width() < 4 || lot.depth() < 4) continue;
                    Building bld;
                    bld.base = lot.centre(d_.kerbHeight);
                    bld.size = {lot.width(), height, lot.depth()};
                    // The brightness factor goes up to 1.08, which can push a channel past 1.
                    bld.colour = glm::clamp(colour, Vec3(0), Vec3(1));
                    bld.block = int(bi);
                    out_.buildings.push_back(bld);
                }
        }
    }

    // Sets trees on a loose 11 m grid in each park. With up to 3 m of shift either way, grid
    // neighbours stay at least 5 m apart.
    void placeTrees() {
        engine::Random rnd(d_.seed * 1000003ull + 23);
        const float spacing = 11;
        for (const Block& b : out_.blocks) {
            if (b.kind != BlockKind::Park) continue;
            // Keeps trunks 3 m off the surrounding path. A park too small for this gives no passes
            // of the loops, so the clamps below never see reversed limits.
            const GroundRect area = b.inner.shrunk(3);
            for (float z = area.minZ + spacing * 0.5f; z < area.maxZ; z += spacing)
                for (float x = area.minX + spacing * 0.5f; x < area.maxX; x += spacing) {
                    const float jx = rnd.range(-3.0f, 3.0f), jz = rnd.range(-3.0f, 3.0f);
                    const float h = rnd.range(5.0f, 9.0f);
                    // About a third of the places stay empty. As with buildings, the draws come
                    // first so that a gap does not shift the trees after it.
                    if (rnd.value() < 0.35f) continue;
                    const float px = std::clamp(x + jx, area.minX, area.maxX);
                    const float pz = std::clamp(z + jz, area.minZ, area.maxZ);
                    out_.trees.push_back({{px, d_.kerbHeight, pz}, h});
                }
        }
    }

    void placeLampPosts() {
        // Sets the post back from the junction's corner but within the pavement: 0.6 m on a
        // pavement 1.5 m wide, and 0.8 m from 2 m upwards.
        const float inset = std::min(0.8f, d_.pavementWidth * 0.4f);
        for (size_t ji = 0; ji < out_.junctions.size(); ++ji) {
            const Junction& jn = out_.junctions[ji];
            const float hx = jn.rect.width() * 0.5f, hz = jn.rect.depth() * 0.5f;
            for (int sz : {1, -1})
                for (int sx : {1, -1}) {
                    LampPost lamp;
                    lamp.junction = int(ji);
                    lamp.position = jn.centre + Vec3(float(sx) * (hx + inset), d_.kerbHeight, float(sz) * (hz + inset));
                    // By default a lamp faces diagonally in over the junction. A signal lamp is
                    // turned further down.
                    lamp.yaw = yawOf(Vec3(-float(sx), 0, -float(sz)));
                    if (jn.control == JunctionControl::Lights)
                        for (size_t wi = 0; wi < jn.ways.size(); ++wi) {
                            const JunctionWay& w = jn.ways[wi];
                            // No traffic comes in from a way without entry lanes, so no lamp is
                            // assigned to it.
                            if (w.entryLanes.empty()) continue;
                            // Traffic arriving from this side heads -direction; its right-hand
                            // corner is on the way's side of the junction.
                            const Vec3 corner = w.direction + rightOf(-w.direction);
                            if (int(std::lround(corner.x)) == sx && int(std::lround(corner.z)) == sz) {
                                lamp.way = int(wi);
                                // Turned outwards along the way, to face the drivers coming in.
                                lamp.yaw = yawOf(w.direction);
                            }
                        }
                    out_.lampPosts.push_back(lamp);
                }
        }
    }

    // --- the start and parked vehicles ----------------------------------------------
    void placeStart() {
        // A negative column means the city names no start. The player is then put at the origin,
        // and hasStart_ stays false so that placeParked adds no vehicles beside them.
        if (d_.startColumn < 0) {
            out_.playerStart = Vec3(0, 0, 0);
            return;
        }
        const int b = blockAt(d_.startColumn, d_.startRow);
        // Squares lie at height 0, which is also the height given to the start below. The cell
        // must be inside the grid, as its block number is used as an index without a further test.
        if (out_.blocks[size_t(b)].kind != BlockKind::Square)
            throw LayoutFault{d_.startSourceLine,
                              "start: cell " + cellText(d_.startColumn, d_.startRow) + " is not in a square"};
        // Measured from line to line and not from the block, so in a square of several cells the
        // player stands in the middle of the named one.
        const GroundRect cell{colX(d_.startColumn), rowZ(d_.startRow), colX(d_.startColumn + 1),
                              rowZ(d_.startRow + 1)};
        out_.playerStart = cell.centre(0);
        out_.playerYaw = 0;
        hasStart_ = true;
    }

    Vec3 carColour(engine::Random& rnd) const {
        static const Vec3 kColours[] = {{0.92f, 0.92f, 0.90f}, {0.08f, 0.08f, 0.09f}, {0.55f, 0.56f, 0.58f},
                                        {0.70f, 0.08f, 0.07f}, {0.10f, 0.22f, 0.55f}, {0.75f, 0.76f, 0.78f},
                                        {0.12f, 0.35f, 0.20f}, {0.85f, 0.62f, 0.10f}};
        return kColours[rnd.range(0, int(std::size(kColours)))];
    }

    // Puts two fixed vehicles near the start, if there is one, then fills randomly chosen kerbside
    // spots. The fixed pair comes first in the list and is not counted in the numbers the data
    // asks for.
    void placeParked() {
        engine::Random rnd(d_.seed * 1000003ull + 37);
        if (hasStart_) {
            // Beside the player: a saloon and a bike, side by side, noses to the east.
            ParkedVehicle car;
            car.position = out_.playerStart + Vec3(2.5f, 0, 6.0f);
            car.yaw = 90;
            car.bodyShape = 1;
            car.colour = {0.70f, 0.08f, 0.07f};
            out_.parked.push_back(car);
            ParkedVehicle bike;
            bike.kind = ParkedKind::Bike;
            bike.position = out_.playerStart + Vec3(-2.5f, 0, 4.0f);
            bike.yaw = 90;
            bike.colour = {0.10f, 0.22f, 0.55f};
            out_.parked.push_back(bike);
        }
        struct Spot {
            Vec3 position;
            float yaw;
        };
        std::vector<Spot> spots;
        // Metres between spots, and the length kept free at each end of the road. A 60 m road has
        // spots from -21.75 to 17.25 around its middle, 7 on each side.
        const float pitch = 6.5f, margin = 5;
        for (const Road& r : out_.roads) {
            if (!r.parking) continue;
            const bool ns = r.axis == StreetAxis::NorthSouth;
            const Vec3 axis = ns ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
            const Vec3 mid = r.rect.centre();
            const float halfLen = (ns ? r.rect.depth() : r.rect.width()) * 0.5f;
            // The middle of the parking strip: on an 11 m road with 2 m strips, 4.5 m from the
            // centre line.
            const float across = r.width * 0.5f - d_.parkingWidth * 0.5f;
            const Lane& first = out_.lanes[size_t(r.lanes.front())];
            for (int side : {1, -1}) {
                // Two-way: cars on each side face that side's traffic; one-way: all face it.
                const Vec3 heading = r.oneWay ? first.direction : axis * float(side);
                const Vec3 centre = mid + rightOf(axis) * (float(side) * across);
                for (float a = -halfLen + margin + pitch * 0.5f; a <= halfLen - margin - pitch * 0.5f; a += pitch)
                    spots.push_back({centre + axis * a, yawOf(heading)});
            }
        }
        // Never more than there are spots, so a city with little parking simply gets fewer
        // vehicles.
        const int wanted = std::min(int(spots.size()), d_.parkedCars + d_.parkedBikes);
        std::vector<int> order(spots.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        // A shuffle stopped early: each pass swaps one of the entries not yet chosen into place i,
        // so the first entries are a random pick without repeats. It needs the upper limit of the
        // range to be exclusive.
        for (int i = 0; i < wanted; ++i) std::swap(order[size_t(i)], order[size_t(rnd.range(i, int(order.size())))]);
        // Cars are served first and bikes take what is left: with 10 spots, 8 cars and 4 bikes
        // wanted, 8 cars and 2 bikes are placed.
        std::vector<int> cars(order.begin(), order.begin() + std::min(wanted, d_.parkedCars));
        std::vector<int> bikes(order.begin() + int(cars.size()), order.begin() + wanted);
        // Back into spot order, so the vehicles are listed, and draw their looks, road by road and
        // not in the order of the shuffle.
        std::sort(cars.begin(), cars.end());
        std::sort(bikes.begin(), bikes.end());
        for (int i : cars) {
            ParkedVehicle v;
            v.position = spots[size_t(i)].position;
            v.yaw = spots[size_t(i)].yaw;
            v.bodyShape = rnd.range(0, 3);
            v.colour = carColour(rnd);
            out_.parked.push_back(v);
        }
        for (int i : bikes) {
            ParkedVehicle v;
            v.kind = ParkedKind::Bike;
            v.position = spots[size_t(i)].position;
            v.yaw = spots[size_t(i)].yaw;
            v.colour = carColour(rnd);
            out_.parked.push_back(v);
        }
    }

    const CityData& d_;
    CityLayout out_;
    // The street on each column line and each row line, null where there is none. They point into
    // the data's own list.
    std::vector<const StreetDef*> ns_, ew_;
    // Block index of each cell, row by row.
    std::vector<int> cellBlock_;
    std::vector<float> beach_;
    // From grid point (column, row) to index in the layout's junction list.
    std::map<std::pair<int, int>, int> junctionAt_;
    bool hasStart_ = false;
};

}  // namespace

// Returns the finished layout, or nothing with the error filled in. On success the error is left
// as it was. Only the generator's own faults are caught, so something like a failed allocation
// still reaches the caller.
std::optional<CityLayout> CityLayout::generate(const CityData& data, CityError& error) {
    try {
        return Generator(data).run();
    } catch (const LayoutFault& f) {
        error = {data.source, f.line, f.message};
        return std::nullopt;
    }
}

}  // namespace content
