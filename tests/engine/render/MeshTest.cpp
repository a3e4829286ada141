#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

using namespace engine;

namespace {

TEST(MeshTest, PrimitivesHaveTheirSizeAndFaceOutwards) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vec3 size;
    };
    const Case cases[] = {
        {"box", Mesh::box({2, 3, 4}), {2, 3, 4}},
        {"sphere", Mesh::sphere(0.5f), {1, 1, 1}},
        {"cylinder", Mesh::cylinder(0.5f, 2), {1, 2, 1}},
        {"capsule", Mesh::capsule(0.5f, 3), {1, 3, 1}},
        {"plane", Mesh::plane(10, 4), {10, 0, 10}},
    };
    for (const Case& c : cases) {
        const Mesh& m = *c.mesh;
        ASSERT_TRUE(m.drawable()) << c.name;
        EXPECT_EQ(m.normals().size(), m.vertexCount()) << c.name;
        EXPECT_EQ(m.uv().size(), m.vertexCount()) << c.name;
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(m.bounds().size()[a], c.size[a], 1e-3f) << c.name << " axis " << a;
        // Clockwise seen from outside (left-handed): cross(b - a, c - a) points away from the
        // centre, and agrees with the vertex normals.
        int wrong = 0;
        for (size_t i = 0; i < m.triangles().size(); i += 3) {
            const Vec3 a = m.vertices()[m.triangles()[i]], b = m.vertices()[m.triangles()[i + 1]],
                       d = m.vertices()[m.triangles()[i + 2]];
            const Vec3 cr = glm::cross(b - a, d - a);
            if (glm::length(cr) < 1e-8f) continue;  // the poles' degenerate triangles
            const Vec3 n = m.normals()[m.triangles()[i]];
            if (glm::dot(cr, n) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(MeshTest, BadSizesAndCountsAreTamed) {
    const auto box = Mesh::box({-1, std::nanf(""), 2});
    EXPECT_EQ(box->bounds().size(), Vec3(0, 0, 2));
    const auto sphere = Mesh::sphere(1, 0, -5);
    EXPECT_TRUE(sphere->drawable());
    EXPECT_GT(sphere->triangles().size(), 0u);
}

TEST(MeshTest, RunTimeArraysRecomputeBoundsAndVersion) {
    Mesh m("marks");
    const uint64_t v0 = m.version();
    m.setVertices({{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}});
    EXPECT_GT(m.version(), v0);
    EXPECT_EQ(m.bounds().min, Vec3(-1, 0, 0));
    EXPECT_EQ(m.bounds().max, Vec3(1, 2, 5));
    m.setTriangles({0, 1, 2});
    EXPECT_TRUE(m.drawable());
    // Updated in place, as skid marks are every frame they change.
    m.setVertices({{10, 0, 0}, {11, 0, 0}, {10, 0, 1}});
    EXPECT_EQ(m.bounds().min, Vec3(10, 0, 0));
    m.setTriangles({0, 2, 1});  // clockwise seen from above
    m.recalculateNormals();
    ASSERT_EQ(m.normals().size(), 3u);
    EXPECT_NEAR(m.normals()[0].y, 1, 1e-5f);
    m.clear();
    EXPECT_TRUE(m.bounds().empty());
    EXPECT_EQ(m.vertexCount(), 0u);
}

TEST(MeshTest, ArraysEditedInPlaceKeepWhatTheEditLeavesAndCountOneChange) {
    Mesh m("marks");
    m.setVertices({{0, 0, 0}, {1, 1, 1}, {2, 0, 0}});
    m.setTriangles({0, 1, 2});
    m.setUv({{0, 0}, {1, 0}, {0, 1}});
    const uint64_t v0 = m.version();
    m.editArrays([](Mesh::Arrays& a) {
        // The edit gets the mesh's own arrays.
        ASSERT_EQ(a.vertices.size(), 3u);
        EXPECT_EQ(a.vertices[1], Vec3(1, 1, 1));
        a.vertices = {{5, 0, 0}, {6, 0, 0}, {5, 0, 1}, {6, 0, 1}};
        a.normals.assign(4, {0, 1, 0});
        a.triangles = {0, 2, 1, 2, 3, 1};
        a.uv.resize(4);  // the first three stay as they were
    });
    EXPECT_EQ(m.version(), v0 + 1);
    EXPECT_EQ(m.vertexCount(), 4u);
    EXPECT_EQ(m.normals().size(), 4u);
    EXPECT_EQ(m.uv()[1], Vec2(1, 0));
    EXPECT_EQ(m.triangles().size(), 6u);
    EXPECT_EQ(m.bounds().min, Vec3(5, 0, 0));
    EXPECT_EQ(m.bounds().max, Vec3(6, 0, 1));
    EXPECT_TRUE(m.drawable());
    // Triangles naming vertices the arrays lack are caught as with the setters.
    m.editArrays([](Mesh::Arrays& a) { a.triangles = {0, 1, 9}; });
    EXPECT_FALSE(m.drawable());
    // An edit that throws leaves the mesh whole, with what it had done counted.
    EXPECT_THROW(m.editArrays([](Mesh::Arrays& a) {
        a.vertices.resize(2);
        throw std::runtime_error("out of memory");
    }),
                 std::runtime_error);
    EXPECT_EQ(m.vertexCount(), 2u);
    EXPECT_EQ(m.triangles().size(), 3u);
    EXPECT_EQ(m.bounds().max, Vec3(6, 0, 0));
}

// The bounds are taken four vertices at a time, the last few one by one, and a vertex
// that is not finite stays out of the box wherever it sits.
TEST(MeshTest, BoundsLeaveOutVerticesThatAreNotFinite) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char* what;
        size_t count;  // vertices on a line from (0, 0, 0) to (count - 1, 2 (count - 1), -(count - 1))
        int bad;       // index of the vertex made not finite, -1 none
        Vec3 badValue;
        Vec3 min, max;
    };
    const Case cases[] = {
        {"one vertex", 1, -1, {}, {0, 0, 0}, {0, 0, 0}},
        {"three, no block of four", 3, -1, {}, {0, 0, -2}, {2, 4, 0}},
        {"two blocks and a tail", 11, -1, {}, {0, 0, -10}, {10, 20, 0}},
        {"NaN in a block", 11, 2, {nan, 0, 0}, {0, 0, -10}, {10, 20, 0}},
        {"infinity at the top", 11, 10, {0, inf, 0}, {0, 0, -9}, {9, 18, 0}},
        {"minus infinity at the bottom", 8, 0, {0, 0, -inf}, {1, 2, -7}, {7, 14, -1}},
        {"NaN in the tail", 9, 8, {0, 0, nan}, {0, 0, -7}, {7, 14, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vec3> v;
        for (size_t i = 0; i < c.count; ++i) v.push_back(Vec3(float(i), 2 * float(i), -float(i)));
        if (c.bad >= 0) v[size_t(c.bad)] = c.badValue;
        Mesh m;
        m.setVertices(v);
        EXPECT_EQ(m.bounds().min, c.min);
        EXPECT_EQ(m.bounds().max, c.max);
    }
}

TEST(MeshTest, AMeshEmptiedHasEmptyBounds) {
    // The skid marks' mesh starts with no vertices and is edited every frame.
    Mesh m;
    m.setVertices({Vec3(1, 2, 3)});
    m.setVertices({});
    EXPECT_TRUE(m.bounds().empty());
    m.editArrays([](Mesh::Arrays&) {});
    EXPECT_TRUE(m.bounds().empty());
}

TEST(MeshTest, TrianglesNamingMissingVerticesAreNotDrawnAndLoggedOnce) {
    LogCapture log;
    Mesh m("broken");
    m.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.setTriangles({0, 1, 7});
    EXPECT_FALSE(m.drawable());
    EXPECT_FALSE(m.drawable());
    EXPECT_EQ(log.count("mesh 'broken'"), 1);
    m.setTriangles({0, 1});
    EXPECT_FALSE(m.drawable()) << "not a multiple of 3";
    m.setTriangles({0, 1, 2});
    EXPECT_TRUE(m.drawable());
}

}  // namespace
