#include <gtest/gtest.h>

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

TEST(MeshTest, SwappedArraysAreTakenWholeAndTheOldOnesHandedBack) {
    Mesh m("marks");
    m.setVertices({{0, 0, 0}, {1, 1, 1}, {2, 0, 0}});
    m.setTriangles({0, 1, 2});
    const uint64_t v0 = m.version();
    Mesh::Arrays a;
    a.vertices = {{5, 0, 0}, {6, 0, 0}, {5, 0, 1}, {6, 0, 1}};
    a.normals.assign(4, {0, 1, 0});
    a.colors.assign(4, {0, 0, 0, 1});
    a.triangles = {0, 2, 1, 2, 3, 1};
    m.swapArrays(a);
    EXPECT_EQ(m.version(), v0 + 1);
    EXPECT_EQ(m.vertexCount(), 4u);
    EXPECT_EQ(m.triangles().size(), 6u);
    EXPECT_EQ(m.bounds().min, Vec3(5, 0, 0));
    EXPECT_EQ(m.bounds().max, Vec3(6, 0, 1));
    EXPECT_TRUE(m.drawable());
    // The mesh's previous arrays come back to be refilled.
    EXPECT_EQ(a.vertices.size(), 3u);
    EXPECT_EQ(a.triangles.size(), 3u);
    EXPECT_TRUE(a.normals.empty());
    // Triangles naming vertices the new arrays lack are caught as with the setters.
    a.triangles = {0, 1, 9};
    m.swapArrays(a);
    EXPECT_FALSE(m.drawable());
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
