/*
 * Tests building a navigation mesh and querying it, with no agents involved. Geometry arrives as
 * source components in a scene, gathered by rebuild or by loading the scene, or as raw vertices
 * and indices handed straight to a mesh; tests add their sources first and build afterwards.
 * Expected values come from outside the queries: distances worked out from the layout, or a
 * brute-force search over the exported triangles. Failed queries are checked too, since callers
 * get defined values back from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "tests/engine/navigation/GridCity.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::GridCity;
using testing_support::TestWorld;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// size is the full extent along each axis: a box at y = -0.1 that is 0.2 high has its top at y =
// 0. The returned source lives in the scene, so a caller can still disable it before the mesh is
// built.
NavMeshSource& addSource(Scene& scene, const Vec3& position, const Vec3& size, int area) {
    GameObject& o = scene.createObject("source");
    o.transform().setPosition(position);
    auto& s = o.addComponent<NavMeshSource>();
    s.setBox(Vec3(0), size);
    s.area = area;
    return s;
}

// A 20 x 20 square of ground, top at y = 0, centred on the origin.
struct FlatGround : ::testing::Test {
    TestWorld tw;
    // Has to stay below tw, since members are initialised in the order they are declared and this
    // one comes from tw's world.
    NavigationSystem& nav = tw.world().addSystem<NavigationSystem>();
    void SetUp() override { addSource(tw.scene(), {0, -0.1f, 0}, {20, 0.2f, 20}, kNavAreaWalkable); }
    void build() { ASSERT_GT(nav.rebuild(tw.scene()).polygons, 0); }
};

TEST_F(FlatGround, PathGoesRoundAWall) {
    // A wall across the middle, open at both ends of the square beyond |z| = 6.
    addSource(tw.scene(), {0, 1, 0}, {1, 2, 12}, kNavAreaNotWalkable);
    build();
    const NavMeshPath path = nav.calculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -5, 0.1f);
    EXPECT_NEAR(path.corners.back().x, 5, 0.1f);
    // Round the end of the wall: at least 2 * sqrt(5² + 6²) long, and every leg that
    // crosses x = 0 does so beyond the wall's end.
    EXPECT_GT(path.length(), 15.5f);
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const Vec3 a = path.corners[i - 1], b = path.corners[i];
        if ((a.x < -0.5f) != (b.x < -0.5f) || (a.x > 0.5f) != (b.x > 0.5f)) {
            // Solves for the point where the leg meets x = 0. The divisor is not zero, as the ends
            // lie on different sides of a wall face. A leg that crosses one face and stops short
            // of the middle is clamped to its end: from x = -5 to -0.3, t is 5 / 4.7 = 1.06 and
            // becomes 1.
            const float t = std::clamp((0.0f - a.x) / (b.x - a.x), 0.0f, 1.0f);
            EXPECT_GT(std::abs(a.z + (b.z - a.z) * t), 6.0f) << "leg " << i << " crosses the wall";
        }
    }
}

TEST_F(FlatGround, SamplePositionFindsOnlyWhatIsNearAndInTheMask) {
    addSource(tw.scene(), {5, -0.1f, 5}, {4, 0.2f, 4}, 3);  // a patch of area 3 over the ground
    build();
    struct Case {
        const char* name;
        Vec3 point;
        float maxDistance;
        int mask;
        bool found;
        Vec3 expected;  // when found
    };
    // The mesh ends at about 9.6, the ground's edge at 10 less the agent's clearance. From x = 12
    // that is 2.4 away, inside the reach of 5; from x = 500 it is some 490, beyond 50. The patch
    // of area 3 covers 3 to 7 in x and z, so from its middle walkable ground is about 2 m away and
    // a reach of 1 misses it.
    const Case cases[] = {
        {"just above the ground", {1, 0.5f, 1}, 1, kNavAllAreas, true, {1, 0, 1}},
        {"far above the ground", {1, 100, 1}, 5, kNavAllAreas, false, {}},
        {"far beyond the edge", {500, 0, 0}, 50, kNavAllAreas, false, {}},
        {"beyond the edge, in reach", {12, 0, 0}, 5, kNavAllAreas, true, {9.6f, 0, 0}},
        {"huge reach", {30, 0, 0}, 1e30f, kNavAllAreas, true, {9.6f, 0, 0}},
        {"walkable area only, over area 3", {5, 0, 5}, 1, 1 << kNavAreaWalkable, false, {}},
        {"area 3 only, over area 3", {5, 0, 5}, 1, 1 << 3, true, {5, 0, 5}},
        {"empty mask", {1, 0, 1}, 1, 0, false, {}},
        {"negative reach", {1, 0, 1}, -1, kNavAllAreas, false, {}},
        {"NaN reach", {1, 0, 1}, kNaN, kNavAllAreas, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NavMeshHit hit = nav.samplePosition(c.point, c.maxDistance, c.mask);
        ASSERT_EQ(hit.found, c.found);
        if (c.found) {
            EXPECT_NEAR(hit.position.x, c.expected.x, 0.15f);
            EXPECT_NEAR(hit.position.y, c.expected.y, 0.15f);
            EXPECT_NEAR(hit.position.z, c.expected.z, 0.15f);
            EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.point), 1e-3f);
        } else {
            // Never a point that looks like a mesh point: the query point comes back.
            EXPECT_EQ(hit.position, c.point);
            EXPECT_EQ(hit.area, kNavAreaNotWalkable);
        }
    }
    // Other misses hand the query point back, but a NaN must not come out again, so here the
    // position only has to be finite.
    const NavMeshHit nan = nav.samplePosition({kNaN, 0, 0}, 10);
    EXPECT_FALSE(nan.found);
    EXPECT_TRUE(math::isFinite(nan.position));
    EXPECT_EQ(nav.samplePosition({5, 0, 5}, 1).area, 3);
}

TEST_F(FlatGround, VertexBoundsAreTheBoxOfTheTriangulation) {
    addSource(tw.scene(), {6, 2, 6}, {3, 0.2f, 3}, kNavAreaWalkable);  // a raised patch: the box's top
    build();
    const NavMeshTriangulation t = nav.triangulation();
    ASSERT_FALSE(t.vertices.empty());
    Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (const Vec3& v : t.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    Vec3 min, max;
    ASSERT_TRUE(nav.navMesh().vertexBounds(min, max));
    EXPECT_EQ(min, lo);
    EXPECT_EQ(max, hi);
    EXPECT_GT(max.y, 1.5f);
    // Cutting the raised patch out of the mesh takes its top off the box.
    NavMeshCarve patch;
    patch.shape = NavMeshCarve::Shape::Box;
    patch.center = {6, 2, 6};
    // The box spans 4 to 8 in x and z and 1 to 3 in y, enough to hold the patch with its top at
    // 2.1 while the ground at 0 stays whole.
    patch.halfExtents = {2, 1, 2};
    nav.navMesh().setCarves({patch});
    ASSERT_TRUE(nav.navMesh().vertexBounds(min, max));
    EXPECT_LT(max.y, 1.0f);
    nav.navMesh().setCarves({});
    ASSERT_TRUE(nav.navMesh().vertexBounds(min, max));
    EXPECT_EQ(max, hi);
}

TEST_F(FlatGround, AreaMaskSteersPathsRoundOtherAreas) {
    // A band of area 2 across the square, with walkable ground left only beyond z = 7.
    addSource(tw.scene(), {0, -0.05f, -1.5f}, {4, 0.3f, 17}, 2);
    build();
    const NavMeshPath any = nav.calculatePath({-6, 0, 0}, {6, 0, 0});
    const NavMeshPath walkOnly = nav.calculatePath({-6, 0, 0}, {6, 0, 0}, 1 << kNavAreaWalkable);
    ASSERT_EQ(any.status, NavMeshPathStatus::Complete);
    ASSERT_EQ(walkOnly.status, NavMeshPathStatus::Complete);
    EXPECT_NEAR(any.length(), 12, 0.5f);
    // Two legs by way of (0, 7) make 2 * sqrt(6² + 7²), about 18.4. The band is 4 m wide, so the
    // real way round is longer still.
    EXPECT_GT(walkOnly.length(), 2 * std::sqrt(36.0f + 49.0f) - 0.5f);
}

TEST_F(FlatGround, PathToAnUnreachableIslandIsPartial) {
    addSource(tw.scene(), {40, -0.1f, 0}, {6, 0.2f, 6}, kNavAreaWalkable);
    build();
    const NavMeshPath path = nav.calculatePath({0, 0, 0}, {40, 0, 0});
    // The goal is on the mesh but not connected, so the path leads to the near edge of the ground.
    // A goal with no mesh nearby, such as the one 50 m up, gives Invalid instead.
    ASSERT_EQ(path.status, NavMeshPathStatus::Partial);
    EXPECT_NEAR(path.corners.back().x, 9.6f, 0.2f);  // the near edge of the ground
    EXPECT_EQ(nav.calculatePath({0, 0, 0}, {0, 50, 0}).status, NavMeshPathStatus::Invalid);
    EXPECT_EQ(nav.calculatePath({kNaN, 0, 0}, {1, 0, 0}).status, NavMeshPathStatus::Invalid);
    EXPECT_TRUE(nav.calculatePath({kNaN, 0, 0}, {1, 0, 0}).corners.empty());
}

TEST_F(FlatGround, TriangulationCoversTheWalkableGround) {
    build();
    const NavMeshTriangulation t = nav.triangulation();
    ASSERT_FALSE(t.indices.empty());
    ASSERT_EQ(t.indices.size(), t.areas.size() * 3);
    float area = 0;
    for (size_t i = 0; i < t.indices.size(); i += 3) {
        ASSERT_LT(t.indices[i + 2], t.vertices.size());
        const Vec3 a = t.vertices[t.indices[i]], b = t.vertices[t.indices[i + 1]], c = t.vertices[t.indices[i + 2]];
        // Half the length of the cross product is the triangle's area. Triangles lying over one
        // another would push the sum too high, and holes would leave it too low.
        area += 0.5f * glm::length(glm::cross(b - a, c - a));
        EXPECT_EQ(t.areas[i / 3], kNavAreaWalkable);
    }
    // The square less the agent's clearance along its border.
    const float side = 20 - 2 * nav.navMesh().settings().agentRadius;
    // The slack is a strip 0.25 m wide along the border. With a radius of 0.4 the side is 19.2,
    // the area 368.64 and the slack 19.2.
    EXPECT_NEAR(area, side * side, side * 4 * 0.25f);
}

TEST(NavMeshEmpty, QueriesFindNothingAndNothingIsNaN) {
    struct Case {
        const char* name;
        NavMeshGeometry geometry;
    };
    NavMeshGeometry blockingOnly;
    GridCity::addBox(blockingOnly, {0, 0, 0}, {4, 4, 4});
    NavMeshGeometry badValues;
    badValues.vertices = {{kNaN, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    badValues.indices = {0, 1, 2, 1, 3, 9, 1, 2};  // a NaN corner, an index out of range, a stray pair
    badValues.areas = {0, 0};
    const Case cases[] = {{"nothing", {}}, {"only blocking geometry", blockingOnly}, {"bad values", badValues}};
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMesh mesh;
        const NavMeshBuildReport r = mesh.build(c.geometry);
        EXPECT_EQ(r.polygons, 0);
        EXPECT_TRUE(mesh.empty());
        const NavMeshHit hit = mesh.samplePosition({1, 0, 1}, 100);
        EXPECT_FALSE(hit.found);
        EXPECT_EQ(hit.position, Vec3(1, 0, 1));
        EXPECT_EQ(mesh.calculatePath({0, 0, 0}, {1, 0, 1}).status, NavMeshPathStatus::Invalid);
        EXPECT_TRUE(mesh.triangulation().vertices.empty());
        // The 7s are markers: a failed vertexBounds must leave its outputs untouched.
        Vec3 lo(7), hi(7);
        EXPECT_FALSE(mesh.vertexBounds(lo, hi));
        EXPECT_EQ(lo, Vec3(7));
        EXPECT_EQ(hi, Vec3(7));
        // No check follows; the call just has to return on an empty mesh.
        mesh.setCarves({NavMeshCarve{}});
    }
    EXPECT_TRUE(log.contains("bad index"));
}

TEST(NavMeshCity, CornerToCornerPathCrossesTheWholeCity) {
    NavMesh mesh;
    const NavMeshBuildReport r = mesh.build(GridCity{}.geometry());
    ASSERT_GT(r.polygons, 1000);
    const NavMeshPath path = mesh.calculatePath({2, 0, 2}, {998, 0, 998});
    ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
    // Far more polygons than the fixed buffers of a crowd planner hold.
    EXPECT_GT(path.polygonCount, 256);
    EXPECT_GT(path.length(), 1400);
    EXPECT_NEAR(path.corners.back().x, 998, 0.1f);
    EXPECT_NEAR(path.corners.back().z, 998, 0.1f);
}

// The point of triangle abc nearest to p.
Vec3 nearestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // Sorts p by the part of the triangle it is nearest to: a corner, an edge or the inside, with
    // each edge tried after both of its corners. Dot products of p's offsets with the two sides
    // from a decide each case, so no plane normal is needed.
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // Weight of c, up to scale; when it is not positive, p is not inside the line through ab. With
    // a = (0,0,0), b = (4,0,0), c = (0,0,4) and p = (1,0,-2), d1 to d4 are 4, -8, -12 and -8, vc
    // is -128, and the result lies a quarter of the way along ab, at (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Scales the three weights so that they sum to 1. For the same triangle and p = (1,5,1), va,
    // vb and vc are 128, 64 and 64, which gives (1,0,1), the point straight below.
    const float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Distance from p to the nearest point of the mesh, over all its triangles.
float nearestByHand(const NavMeshTriangulation& t, const Vec3& p) {
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        const Vec3 q = nearestOnTriangle(p, t.vertices[t.indices[i]], t.vertices[t.indices[i + 1]],
                                         t.vertices[t.indices[i + 2]]);
        best = std::min(best, glm::distance(p, q));
    }
    return best;
}

TEST(NavMeshCity, WideSamplesFindTheNearestPointWhateverTheDistance) {
    // The city with a walkable deck 20 m up over a few blocks: nearest points on two levels.
    // Beyond its far edge, a yard with a low platform off to one side of a point 9 m up: the
    // platform is nearer along every axis but farther away than the yard below the point.
    NavMeshGeometry g = GridCity{}.geometry();
    GridCity::addQuad(g, 300, 300, 420, 380, 20, kNavAreaWalkable);
    GridCity::addQuad(g, 1040, 0, 1100, 60, 0, kNavAreaWalkable);
    GridCity::addQuad(g, 1077, 37, 1090, 50, 3, kNavAreaWalkable);
    NavMesh mesh;
    ASSERT_GT(mesh.build(g).polygons, 1000);
    const NavMeshTriangulation t = mesh.triangulation();
    struct Case {
        const char* name;
        Vec3 point;
        float reach;
        bool found;
    };
    // For the yard point, the yard is 9 m straight down. The platform's corner is 7, 6 and 7 m off
    // along the axes, each less than 9, but sqrt(134), about 11.6, in all. Past the city's corner
    // near the origin, -130 on both axes is about 184 m away and -150 about 212 m, either side of
    // the reach of 200.
    const Case cases[] = {
        {"just above a street", {4, 1, 500}, 200, true},
        {"high above a street", {4, 150, 500}, 200, true},
        {"above the middle of a block, below its roof", {23, 6, 23}, 200, true},
        {"inside the deck's hollow", {360, 10, 340}, 200, true},
        {"above the deck", {360, 60, 340}, 200, true},
        {"above the yard, by the platform", {1070, 9, 30}, 200, true},
        {"beyond the city's edge", {-120, 0, 500}, 200, true},
        {"beyond the city's corner, in reach", {-130, 0, -130}, 200, true},
        {"beyond the city's corner, out of reach", {-150, 0, -150}, 200, false},
        {"out of a small reach", {4, 150, 500}, 100, false},
        {"huge reach", {4, 5000, 500}, 1e30f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NavMeshHit hit = mesh.samplePosition(c.point, c.reach);
        ASSERT_EQ(hit.found, c.found);
        if (!c.found) continue;
        EXPECT_NEAR(hit.distance, nearestByHand(t, c.point), 0.05f);
        // The distance alone could be right for a point off the mesh, so the point itself is
        // looked up again.
        EXPECT_TRUE(mesh.samplePosition(hit.position, 0.1f).found) << "a point of the mesh";
    }
    // Points scattered 200 m round a street as the pedestrians' spawner draws them.
    Random random(3);
    for (int i = 0; i < 60; ++i) {
        const Vec3 p = Vec3(500, 0, 500) + random.insideUnitSphere() * 200.0f;
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        const NavMeshHit hit = mesh.samplePosition(p, 200);
        ASSERT_TRUE(hit.found);
        EXPECT_NEAR(hit.distance, nearestByHand(t, p), 0.05f);
    }
}

TEST(NavMeshScene, LoadingASceneBuildsFromItsSources) {
    TestWorld tw;
    auto& nav = tw.world().addSystem<NavigationSystem>();
    tw.world().registerScene("square", [](Scene& s) {
        addSource(s, {0, -0.1f, 0}, {10, 0.2f, 10}, kNavAreaWalkable);
        addSource(s, {30, -0.1f, 0}, {10, 0.2f, 10}, kNavAreaWalkable).setEnabled(false);
    });
    ASSERT_TRUE(tw.world().loadScene("square"));
    EXPECT_GT(nav.lastBuild().polygons, 0);
    EXPECT_TRUE(nav.samplePosition({0, 0, 0}, 0.5f).found);
    EXPECT_FALSE(nav.samplePosition({30, 0, 0}, 0.5f).found) << "a disabled source is left out";
    tw.world().newScene();
    EXPECT_TRUE(nav.navMesh().empty()) << "the mesh goes with its scene";
}

TEST(NavMeshSourceTest, RotatedAndScaledObjectsBuildWhereTheyStand) {
    TestWorld tw;
    auto& nav = tw.world().addSystem<NavigationSystem>();
    GameObject& o = tw.create("ramp-free plank");
    o.transform().setPosition({100, 2, 0});
    o.transform().setEulerAngles({0, 90, 0});
    o.transform().setLocalScale({2, 1, 1});
    auto& s = o.addComponent<NavMeshSource>();
    // A 10 x 2 plank in object space: 20 along the object's X, which faces world -Z or +Z.
    s.setTriangles({{-5, 0, -1}, {5, 0, -1}, {5, 0, 1}, {-5, 0, 1}}, {0, 2, 1, 0, 3, 2});
    nav.rebuild(tw.scene());
    // Turned and scaled, the plank covers z from -10 to 10 and x from 99 to 101. These two points
    // lie on it only thanks to the scale, since its unscaled half length is 5.
    EXPECT_TRUE(nav.samplePosition({100, 2, 8}, 0.3f).found);
    EXPECT_TRUE(nav.samplePosition({100, 2, -8}, 0.3f).found);
    // Without the turn the plank would run along x from 90 to 110 and this point would be on it.
    EXPECT_FALSE(nav.samplePosition({108, 2, 0}, 0.3f).found);
}

}  // namespace
