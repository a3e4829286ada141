/*
 * These tests check the geometry that CityParser::parse and CityLayout::generate produce from city
 * text. Most of them read one demo layout, built on first use and shared as const through demo(),
 * so the order of tests does not matter. They follow the indices that tie the layout together,
 * from lanes to roads and junctions, from lamp posts to ways, and from buildings to blocks, and
 * compare positions within a millimetre or so. The repeatability test builds two layouts of its
 * own, and the fault test feeds short cities that parse but must fail in generate with the right
 * line and message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "content/city/CityLayout.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"

using namespace content;
using engine::Vec3;

namespace {

// Each call parses and generates afresh and moves the result out to the caller, so two calls give
// two independent layouts. TheSameFileGivesTheSameLayout depends on this.
CityLayout demoCity() {
    CityError error;
    auto data = CityParser::parse(defaultCityText(), kDefaultCityName, error);
    EXPECT_TRUE(data) << error.text();
    auto layout = CityLayout::generate(*data, error);
    EXPECT_TRUE(layout) << error.text();
    return std::move(*layout);
}

const CityLayout& demo() {
    // Built once, on the first call, because generating the city for each test would repeat the
    // same work. It is const, so no test can change what the next one sees.
    static const CityLayout layout = demoCity();
    return layout;
}

// Distance from a point to the nearest edge of a rectangle's boundary.
float distanceToEdge(const GroundRect& r, const Vec3& p) {
    // Take the nearer of the two edges on each axis. For a rectangle 0..10 by 0..10 and the point
    // (10, 4), dx is 0 and dz is 4, so the result is 0: the point lies on the boundary.
    const float dx = std::min(std::abs(p.x - r.minX), std::abs(p.x - r.maxX));
    const float dz = std::min(std::abs(p.z - r.minZ), std::abs(p.z - r.maxZ));
    const bool insideX = p.x >= r.minX - 1e-3f && p.x <= r.maxX + 1e-3f;
    const bool insideZ = p.z >= r.minZ - 1e-3f && p.z <= r.maxZ + 1e-3f;
    if (insideX && insideZ) return std::min(dx, dz);
    // A point more than a millimetre outside gets a huge distance, so it fails the callers' "less
    // than 1e-3" checks even when it is in line with an edge.
    return 1e9f;
}

TEST(CityLayout, IsAboutOneKilometreSquare) {
    const CityLayout& c = demo();
    EXPECT_GT(c.bounds.width(), 950);
    EXPECT_LT(c.bounds.width(), 1100);
    EXPECT_GT(c.bounds.depth(), 950);
    EXPECT_LT(c.bounds.depth(), 1100);
}

// No patch leaves the bounds, no two overlap, and the areas add up to the area of the bounds.
// Together these prove there are neither gaps nor double cover; any one of them alone would let a
// fault through.
TEST(CityLayout, GroundCoversTheBoundsExactlyOnce) {
    const CityLayout& c = demo();
    // Summed in double, as adding many float areas would lose more than the tolerance below can
    // spare.
    double area = 0;
    for (size_t i = 0; i < c.ground.size(); ++i) {
        const GroundRect& a = c.ground[i].rect;
        EXPECT_GT(a.area(), 0);
        EXPECT_TRUE(a.minX >= c.bounds.minX - 1e-3f && a.maxX <= c.bounds.maxX + 1e-3f &&
                    a.minZ >= c.bounds.minZ - 1e-3f && a.maxZ <= c.bounds.maxZ + 1e-3f);
        area += a.area();
        for (size_t j = i + 1; j < c.ground.size(); ++j)
            ASSERT_FALSE(a.overlaps(c.ground[j].rect)) << "patches " << i << " and " << j << " overlap";
    }
    // The tolerance is relative: for bounds of 1000 by 1000 m it is 10 square metres, so a missing
    // patch larger than that is noticed.
    EXPECT_NEAR(area, double(c.bounds.area()), double(c.bounds.area()) * 1e-5);
}

TEST(CityLayout, EverySurfaceKindIsPresentWithItsTag) {
    const CityLayout& c = demo();
    std::set<std::string> tags;
    for (const GroundPatch& p : c.ground) tags.insert(surfaceTag(p.surface));
    // Comparing whole sets fails on an unexpected tag as well as on a missing one. The case of
    // each tag counts, "Water" included.
    EXPECT_EQ(tags, (std::set<std::string>{"street", "pavement", "grass", "sand", "Water"}));
    for (const GroundPatch& p : c.ground) {
        if (p.surface == Surface::Water) {
            EXPECT_LT(p.top, 0);
        }
        if (p.surface == Surface::Street) {
            EXPECT_EQ(p.top, 0);
        }
    }
}

TEST(CityLayout, RoadsAndJunctionsLieOnStreetGround) {
    const CityLayout& c = demo();
    auto streetUnder = [&](float x, float z) {
        // groundAt gives null where no patch lies, which counts here as not being street.
        const GroundPatch* p = c.groundAt(x, z);
        return p != nullptr && p->surface == Surface::Street;
    };
    // The fractions stay off the exact borders, where a neighbouring patch could answer. Across 8
    // m, 0.05 is 0.4 m inside the edge. f runs along x and g along z whichever way the road goes,
    // so both ends and both sides are sampled.
    for (const Road& r : c.roads)
        for (float f : {0.02f, 0.5f, 0.98f})
            for (float g : {0.05f, 0.5f, 0.95f})
                EXPECT_TRUE(streetUnder(glm::mix(r.rect.minX, r.rect.maxX, f), glm::mix(r.rect.minZ, r.rect.maxZ, g)));
    for (const Junction& j : c.junctions) EXPECT_TRUE(streetUnder(j.centre.x, j.centre.z));
    // Nothing else is street: every street patch is a road, a junction or a straight crossing.
    for (const GroundPatch& p : c.ground) {
        if (p.surface != Surface::Street) continue;
        // The centre stands for the whole patch: it has to fall in the rectangle of some road or
        // junction.
        const Vec3 m = p.rect.centre();
        bool known = false;
        for (const Road& r : c.roads) known = known || r.rect.contains(m.x, m.z);
        for (const Junction& j : c.junctions) known = known || j.rect.contains(m.x, m.z);
        EXPECT_TRUE(known) << "street patch at " << m.x << ", " << m.z;
    }
}

TEST(CityLayout, LanesRunInsideTheirRoadsBetweenJunctionEdges) {
    const CityLayout& c = demo();
    ASSERT_FALSE(c.lanes.empty());
    for (const Lane& l : c.lanes) {
        const Road& r = c.roads[size_t(l.road)];
        EXPECT_TRUE(r.rect.contains(l.start.x, l.start.z, 1e-3f));
        EXPECT_TRUE(r.rect.contains(l.end.x, l.end.z, 1e-3f));
        EXPECT_NEAR(glm::length(l.direction), 1, 1e-5f);
        EXPECT_GT(glm::dot(l.end - l.start, l.direction), 0);
        // Half a lane of room on both sides.
        const Vec3 side(l.direction.z, 0, -l.direction.x);
        // Just under half a width, so rounding cannot push the point over the road's edge. For a
        // lane 3 m wide the points lie 1.47 m to either side of its start.
        for (float s : {-0.49f, 0.49f}) {
            const Vec3 edge = l.start + side * (s * l.width);
            EXPECT_TRUE(r.rect.contains(edge.x, edge.z, 1e-3f));
        }
        // These stop the test rather than only note a failure, since both values are used as
        // indices just below.
        ASSERT_GE(l.toJunction, 0);
        ASSERT_GE(l.fromJunction, 0);
        // A lane stops at the edge of the junction it runs to and starts at the edge of the one it
        // comes from, so it never covers the junction itself.
        EXPECT_LT(distanceToEdge(c.junctions[size_t(l.toJunction)].rect, l.end), 1e-3f);
        EXPECT_LT(distanceToEdge(c.junctions[size_t(l.fromJunction)].rect, l.start), 1e-3f);
        // The polyline must keep both end points exactly and leave no step longer than asked for;
        // the extra 0.001 allows for rounding.
        const auto pts = l.points(20);
        EXPECT_EQ(pts.front(), l.start);
        EXPECT_EQ(pts.back(), l.end);
        for (size_t i = 1; i < pts.size(); ++i) EXPECT_LE(glm::length(pts[i] - pts[i - 1]), 20.001f);
    }
}

TEST(CityLayout, TwoWayStreetsKeepTrafficOnTheRight) {
    const CityLayout& c = demo();
    for (const Road& r : c.roads) {
        // One-way roads are skipped because their lanes may lie on either side of the centre.
        if (r.oneWay) continue;
        const Vec3 mid = r.rect.centre();
        for (int li : r.lanes) {
            const Lane& l = c.lanes[size_t(li)];
            const Vec3 right(l.direction.z, 0, -l.direction.x);
            // A lane towards +z has direction (0, 0, 1), which makes right (1, 0, 0), so its start
            // must have a larger x than the road's centre. The offset along the road drops out of
            // the dot product, so it does not matter that start is at one end.
            EXPECT_GT(glm::dot(l.start - mid, right), 0) << "lane " << li;
        }
    }
}

TEST(CityLayout, JunctionsHaveThreeOrFourWaysWithWaysInAndOut) {
    const CityLayout& c = demo();
    int tees = 0, crosses = 0, lights = 0;
    for (const Junction& j : c.junctions) {
        // Two ways are accepted as well; such junctions are simply left out of the tee and cross
        // counts.
        ASSERT_GE(j.ways.size(), 2u);
        ASSERT_LE(j.ways.size(), 4u);
        tees += j.ways.size() == 3;
        crosses += j.ways.size() == 4;
        lights += j.control == JunctionControl::Lights;
        size_t in = 0, out = 0;
        for (const JunctionWay& w : j.ways) {
            in += w.entryLanes.size();
            out += w.exitLanes.size();
            // The loop variable is a reference into the vector, so subtracting the data pointer
            // gives the junction's index. Taking j by value would break this.
            for (int li : w.entryLanes) EXPECT_EQ(c.lanes[size_t(li)].toJunction, &j - c.junctions.data());
            for (int li : w.exitLanes) EXPECT_EQ(c.lanes[size_t(li)].fromJunction, &j - c.junctions.data());
            EXPECT_LT(distanceToEdge(j.rect, w.entryPoint), 1e-3f);
            EXPECT_LT(distanceToEdge(j.rect, w.exitPoint), 1e-3f);
        }
        EXPECT_GT(in, 0u);
        EXPECT_GT(out, 0u);
    }
    EXPECT_GT(tees, 5);
    EXPECT_GT(crosses, 5);
    // An exact count that belongs to the demo city's text; changing the lights there means
    // changing this number too.
    EXPECT_EQ(lights, 7);
}

TEST(CityLayout, LampPostsStandOnPavementAndLightsFaceEachWayIn) {
    const CityLayout& c = demo();
    EXPECT_EQ(c.lampPosts.size(), c.junctions.size() * 4);
    std::set<std::pair<int, int>> shown;
    for (const LampPost& lamp : c.lampPosts) {
        const GroundPatch* g = c.groundAt(lamp.position.x, lamp.position.z);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(isWalkable(g->surface));
        // A way of zero or more marks a post that carries a traffic light and says which way it
        // faces. The other posts have a negative way and are only checked for where they stand.
        if (lamp.way >= 0) {
            const Junction& j = c.junctions[size_t(lamp.junction)];
            EXPECT_EQ(j.control, JunctionControl::Lights);
            // insert reports false for a pair already present, which is how a second light for the
            // same way is caught.
            EXPECT_TRUE(shown.insert({lamp.junction, lamp.way}).second) << "two lights for one way";
            const JunctionWay& w = j.ways[size_t(lamp.way)];
            EXPECT_FALSE(w.entryLanes.empty());
            // Beside the arriving traffic: on the way's side of the junction.
            EXPECT_GT(glm::dot(lamp.position - j.centre, w.direction), 0);
        }
    }
    size_t waysIn = 0;
    for (const Junction& j : c.junctions)
        if (j.control == JunctionControl::Lights)
            for (const JunctionWay& w : j.ways) waysIn += !w.entryLanes.empty();
    // Each light was matched above to a different way with entry lanes at a junction with lights.
    // Equal counts therefore mean that no such way is left without one.
    EXPECT_EQ(shown.size(), waysIn);
}

TEST(CityLayout, BuildingsVaryAndStayInsideTheirBlocks) {
    const CityLayout& c = demo();
    ASSERT_GT(c.buildings.size(), 200u);
    float lo = 1e9f, hi = 0;
    std::set<std::tuple<int, int, int>> colours;
    for (size_t i = 0; i < c.buildings.size(); ++i) {
        const Building& b = c.buildings[i];
        const Block& blk = c.blocks[size_t(b.block)];
        EXPECT_EQ(blk.kind, BlockKind::Buildings);
        // The base is the middle of the footprint, so half the size goes to each side: base x 50
        // with size 20 covers 40..60.
        const GroundRect foot{b.base.x - b.size.x / 2, b.base.z - b.size.z / 2, b.base.x + b.size.x / 2,
                              b.base.z + b.size.z / 2};
        EXPECT_TRUE(blk.inner.contains(foot.minX, foot.minZ) && blk.inner.contains(foot.maxX, foot.maxZ));
        EXPECT_GE(b.size.y, 6);
        EXPECT_LE(b.size.y, 54);
        lo = std::min(lo, b.size.y);
        hi = std::max(hi, b.size.y);
        // Sorts each colour channel into steps of 0.05, so nearly equal shades count once: 0.52
        // and 0.54 both become 10, while 0.56 becomes 11.
        colours.insert({int(b.colour.r * 20), int(b.colour.g * 20), int(b.colour.b * 20)});
        // Only neighbours in the list that share a block are compared, not each pair of the block.
        if (i + 1 < c.buildings.size() && c.buildings[i + 1].block == b.block) {
            const Building& n = c.buildings[i + 1];
            const GroundRect other{n.base.x - n.size.x / 2, n.base.z - n.size.z / 2, n.base.x + n.size.x / 2,
                                   n.base.z + n.size.z / 2};
            EXPECT_FALSE(foot.overlaps(other));
        }
    }
    EXPECT_GT(hi - lo, 25);
    EXPECT_GE(colours.size(), 8u);
}

TEST(CityLayout, ParkedVehiclesStandOnStreetsWithTheStartPairBesideThePlayer) {
    const CityLayout& c = demo();
    // The start pair comes first, at indices 0 and 1, followed by the 52 others.
    ASSERT_EQ(c.parked.size(), 2u + 40u + 12u);
    EXPECT_EQ(c.parked[0].kind, ParkedKind::Car);
    EXPECT_EQ(c.parked[1].kind, ParkedKind::Bike);
    EXPECT_LT(glm::length(c.parked[0].position - c.playerStart), 10);
    EXPECT_LT(glm::length(c.parked[1].position - c.playerStart), 10);
    const GroundPatch* start = c.groundAt(c.playerStart.x, c.playerStart.z);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->surface, Surface::Pavement);
    EXPECT_EQ(start->top, 0);  // the square is flush with the road
    // The start pair is judged by its distance from the player, so the strip and spacing checks
    // begin after it.
    for (size_t i = 2; i < c.parked.size(); ++i) {
        const ParkedVehicle& v = c.parked[i];
        bool onStrip = false;
        for (const GroundRect& s : c.parkingStrips) onStrip = onStrip || s.contains(v.position.x, v.position.z);
        EXPECT_TRUE(onStrip) << i;
        for (size_t k = i + 1; k < c.parked.size(); ++k)
            EXPECT_GT(glm::length(c.parked[k].position - v.position), 5) << i << " and " << k;
    }
}

// Compares exactly, with no tolerance: the same input has to give the same floats.
bool sameRect(const GroundRect& a, const GroundRect& b) {
    return a.minX == b.minX && a.minZ == b.minZ && a.maxX == b.maxX && a.maxZ == b.maxZ;
}

TEST(CityLayout, TheSameFileGivesTheSameLayout) {
    // Generated twice on purpose; demo() would hand back the same object and compare it with
    // itself.
    const CityLayout a = demoCity();
    const CityLayout b = demoCity();
    ASSERT_EQ(a.ground.size(), b.ground.size());
    for (size_t i = 0; i < a.ground.size(); ++i) {
        // Matching by index pins the order of the patches too, not only their content.
        EXPECT_TRUE(sameRect(a.ground[i].rect, b.ground[i].rect));
        EXPECT_EQ(a.ground[i].surface, b.ground[i].surface);
    }
    ASSERT_EQ(a.buildings.size(), b.buildings.size());
    for (size_t i = 0; i < a.buildings.size(); ++i) {
        EXPECT_EQ(a.buildings[i].base, b.buildings[i].base);
        EXPECT_EQ(a.buildings[i].size, b.buildings[i].size);
        EXPECT_EQ(a.buildings[i].colour, b.buildings[i].colour);
    }
    ASSERT_EQ(a.lanes.size(), b.lanes.size());
    for (size_t i = 0; i < a.lanes.size(); ++i) EXPECT_EQ(a.lanes[i].start, b.lanes[i].start);
    ASSERT_EQ(a.parked.size(), b.parked.size());
    for (size_t i = 0; i < a.parked.size(); ++i) EXPECT_EQ(a.parked[i].position, b.parked[i].position);
    ASSERT_EQ(a.trees.size(), b.trees.size());
}

// Files whose statements read well but do not fit together.
TEST(CityLayout, FaultsOfTheWholeCityNameTheLine) {
    const std::string head =
        "grid 3 3\n"                        // 1
        "block 60\n"                        // 2
        "buildings 6 20 2\n"                // 3
        "colours 808080\n"                  // 4
        "street ns 0 two-way 1\n"           // 5
        "street ns 3 two-way 1\n"           // 6
        "street ew 0 two-way 1\n"           // 7
        "street ew 3 two-way 1\n";          // 8
    struct Case {
        std::string extra;  // from line 9 on
        int line;
        const char* message;
    };
    // Each case breaks one rule between statements. A 30 m beach on both sides uses up all 60 m of
    // a block. In the last case a street going north ends at (1, 1) and one going west ends there
    // too, so traffic arrives and cannot leave.
    const Case cases[] = {
        {"street ns 1 two-way 1 from 0 to 2\n", 9, "ends at (1, 2) where no other street meets it"},
        {"park 0 0 1 1\nstreet ns 1 two-way 1\n", 10, "runs inside the park of line 9"},
        {"park 0 0 1 1\nwater 1 1 2 2 4\n", 10, "cell (1, 1) is already in the park of line 9"},
        {"square 0 0 0 0\nstart 1 1\n", 10, "start: cell (1, 1) is not in a square"},
        {"junction 1 1 lights\n", 9, "streets do not meet at (1, 1)"},
        {"water 0 0 0 0 30\n", 9, "the beach leaves no water"},
        {"street ns 1 one-way 1 north from 0 to 1\nstreet ew 1 one-way 1 west from 1 to 3\n", 9,
         "the one-way streets at (1, 1) leave no way out"},
    };
    for (const Case& c : cases) {
        CityError error;
        auto data = CityParser::parse(head + c.extra, "whole.txt", error);
        // Parsing has to succeed, or the fault would come from the parser and say nothing about
        // generate.
        ASSERT_TRUE(data) << c.extra << error.text();
        EXPECT_FALSE(CityLayout::generate(*data, error)) << c.extra;
        EXPECT_EQ(error.line, c.line) << c.extra << " -> " << error.text();
        EXPECT_NE(error.text().find(c.message), std::string::npos) << c.extra << " -> " << error.text();
    }
    CityError error;
    auto plain = CityParser::parse(head, "whole.txt", error);
    ASSERT_TRUE(plain);
    // The shared head has to be a valid city by itself; otherwise the cases above might fail for a
    // reason of its own.
    EXPECT_TRUE(CityLayout::generate(*plain, error)) << error.text();
}

}  // namespace
