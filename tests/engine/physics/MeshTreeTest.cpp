#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/CollisionMeshShared.h"
#include "engine/physics/MeshTree.h"
#include "tests/engine/physics/TriangleRay.h"

using namespace engine;
using namespace engine::physics_detail;

namespace {

// A city block as the game builds its collision meshes: street and pavement slabs with their
// kerbs, buildings with shop fronts proud of their walls, a bumpy verge, and one pair of
// triangles twice over (the same hit from two triangles: the first in the tree must win).
struct Block {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;

    void box(const Vec3& centre, const Vec3& size) {
        const uint32_t base = uint32_t(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back(centre + Vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f) * size);
        const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                       {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : faces) indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2]});
    }
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
        const uint32_t base = uint32_t(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

std::shared_ptr<const CollisionMesh> cityBlock() {
    Block b;
    for (int x = -4; x < 4; ++x)
        for (int z = -4; z < 4; ++z) {
            const bool street = x == -1 || x == 0 || z == 0;
            const float top = street ? 0.0f : 0.15f;
            b.box({x * 10 + 5.0f, (top - 1) / 2, z * 10 + 5.0f}, {10, top + 1, 10});
            if (!street && (x + z) % 2 == 0) {
                const float height = 6 + float((x * 7 + z * 3) & 7) * 3;
                b.box({x * 10 + 5.0f, 0.15f + height / 2, z * 10 + 5.0f}, {8, height, 8});
                b.box({x * 10 + 5.0f, 1.8f, z * 10 + 5.0f}, {8.1f, 2.6f, 8.1f});
            }
        }
    // The verge: a bumpy strip of 1 m cells beyond the last slabs.
    for (int x = -40; x < 40; ++x) {
        auto y = [](int px, int pz) { return 0.3f * std::sin(px * 0.7f) * std::cos(pz * 0.4f); };
        for (int z = 40; z < 44; ++z)
            b.quad({float(x), y(x, z), float(z)}, {float(x), y(x, z + 1), float(z + 1)},
                   {float(x + 1), y(x + 1, z + 1), float(z + 1)}, {float(x + 1), y(x + 1, z), float(z)});
    }
    // A bus shelter's roof, twice.
    for (int twice = 0; twice < 2; ++twice) b.quad({-8, 2.5f, 12}, {-8, 2.5f, 16}, {-2, 2.5f, 16}, {-2, 2.5f, 12});
    return CollisionMesh::create(std::move(b.vertices), std::move(b.indices));
}

bool same(const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

// The triangles handed out, in order, with their corners as read.
struct Met : btTriangleCallback {
    struct Triangle {
        int part, index;
        btVector3 corners[3];
    };
    void processTriangle(btVector3* t, int part, int index) override { met.push_back({part, index, {t[0], t[1], t[2]}}); }
    std::vector<Triangle> met;
};

void expectSame(const Met& library, const Met& ours) {
    ASSERT_EQ(library.met.size(), ours.met.size());
    for (size_t i = 0; i < library.met.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "triangle " << i);
        EXPECT_EQ(library.met[i].part, ours.met[i].part);
        EXPECT_EQ(library.met[i].index, ours.met[i].index);
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(same(library.met[i].corners[c], ours.met[i].corners[c]));
    }
}

struct Segment {
    const char* what;
    btVector3 from, to;
    float grow;  // half the side of the swept shape's box; 0 for a ray
};

// The queries the city makes of its meshes, and the awkward ones: along faces and edges, at
// corners, from inside a box, axis-aligned (infinite slopes), out of the mesh's box and
// through all of it.
const std::vector<Segment>& segments() {
    static const std::vector<Segment> table = [] {
        std::vector<Segment> t = {
            {"probe at bumper height down the street", {2, 0.6f, -30}, {2, 0.6f, -15}, 0},
            {"probe into a shop front", {13, 0.7f, 5}, {21, 0.7f, 5.2f}, 0},
            {"probe slanting across a junction", {-3, 0.5f, -3}, {9, 0.5f, 8}, 0},
            {"rear probe", {2, 0.6f, -15}, {2, 0.6f, -23}, 0},
            {"feet probe onto the pavement", {15, 0.25f, 15}, {15, -0.05f, 15}, 0},
            {"feet probe onto the street", {5, 0.1f, 3}, {5, -0.2f, 3}, 0},
            {"feet probe down a kerb's edge", {10, 0.3f, 15}, {10, -0.3f, 15}, 0},
            {"feet probe at a slab's corner", {10, 0.3f, 10}, {10, -0.3f, 10}, 0},
            {"ray along the street's top face", {-20, 0, 4}, {30, 0, 4}, 0},
            {"ray along a building's wall", {11, 3, 11}, {11, 3, 19}, 0},
            {"ray down a building's corner edge", {11, 30, 11}, {11, -1, 11}, 0},
            {"ray onto the twice-built roof", {-5, 4, 14}, {-5, 1, 14}, 0},
            {"ray up through the roof", {-5, 1, 14}, {-5, 4, 14}, 0},
            {"ray starting inside a building", {15, 5, 15}, {15, 5, 30}, 0},
            {"ray over the verge's bumps", {-30, 0.1f, 41.5f}, {30, 0.1f, 41.5f}, 0},
            {"ray above everything", {-50, 60, -50}, {50, 60, 50}, 0},
            {"ray beside the mesh", {100, 1, -50}, {100, 1, 50}, 0},
            {"ray across the whole block", {-45, 20, -45}, {45, -2, 45}, 0},
            {"ray of no length", {5, 0.5f, 5}, {5, 0.5f, 5}, 0},
            {"headroom sweep on the pavement", {15, 0.3f, 15}, {15, 1.65f, 15}, 0.15f},
            {"headroom sweep under the roof", {-5, 0.15f, 14}, {-5, 1.6f, 14}, 0.15f},
            {"headroom sweep beside a wall", {10.8f, 0.3f, 15}, {10.8f, 1.65f, 15}, 0.15f},
            {"wheel sweep ahead", {2, 0.4f, -20}, {2, 0.4f, -18}, 0.35f},
        };
        // And a spread of others, every way.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(-45, 45), up(-1, 25), grow(0, 0.5f);
        for (int i = 0; i < 60; ++i) {
            const btVector3 from(across(random), up(random), across(random));
            const btVector3 to = i % 3 == 0 ? from + btVector3(across(random), up(random), across(random)) * 0.2f
                                            : btVector3(across(random), up(random), across(random));
            t.push_back({"strewn", from, to, i % 4 == 0 ? grow(random) : 0});
        }
        return t;
    }();
    return table;
}

}  // namespace

// Each segment, as a ray or swept box, meets exactly the triangles the library's own walk
// of the mesh hands to its triangle test, in the same order and with the same corners.
TEST(MeshTree, WalksMeetTheLibrarysTrianglesInItsOrder) {
    const auto mesh = cityBlock();
    btBvhTriangleMeshShape& shape = *mesh->shared().shape;
    const MeshTree* tree = MeshTree::find(shape);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->triangleCount(), mesh->triangleCount());
    size_t met = 0;
    for (const Segment& s : segments()) {
        SCOPED_TRACE(s.what);
        const btVector3 grow(s.grow, s.grow, s.grow);
        Met library, ours;
        if (s.grow == 0) {
            shape.performRaycast(&library, s.from, s.to);
        } else {
            shape.performConvexcast(&library, s.from, s.to, -grow, grow);
        }
        ASSERT_TRUE(tree->walk(ours, s.from, s.to, -grow, grow));
        expectSame(library, ours);
        met += library.met.size();
    }
    EXPECT_GT(met, 100u);  // the table reaches triangles at all
}

// A ray at a mesh object gets the hit the library's world ray test gives it: fraction,
// normal, point and triangle bit for bit, from the twice-built roof the first triangle of
// the two, with the mesh moved and turned, with a closer hit already found, and with back
// faces filtered.
TEST(MeshTree, RaycastGivesTheLibrarysHit) {
    const auto mesh = cityBlock();
    btCollisionObject object;
    object.setCollisionShape(mesh->shared().shape.get());
    const MeshTree* tree = MeshTree::find(*object.getCollisionShape());
    ASSERT_NE(tree, nullptr);
    const btTransform placements[] = {
        btTransform::getIdentity(),
        btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(3.5f, -0.25f, -12)),
    };
    int hits = 0;
    for (const btTransform& at : placements) {
        object.setWorldTransform(at);
        for (const Segment& s : segments()) {
            if (s.grow != 0) continue;
            for (int variant = 0; variant < 3; ++variant) {
                SCOPED_TRACE(testing::Message() << s.what << ", variant " << variant);
                const btVector3 from = at * s.from, to = at * s.to;
                TriangleRay library(from, to), ours(from, to);
                if (variant == 1) library.m_closestHitFraction = ours.m_closestHitFraction = 0.3f;
                if (variant == 2) library.m_flags = ours.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
                btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                                btTransform(btMatrix3x3::getIdentity(), to), &object,
                                                object.getCollisionShape(), object.getWorldTransform(), library);
                ASSERT_TRUE(tree->raycast(object, from, to, ours));
                EXPECT_EQ(library.hasHit(), ours.hasHit());
                EXPECT_EQ(library.m_closestHitFraction, ours.m_closestHitFraction);
                EXPECT_EQ(library.triangle, ours.triangle);
                if (!library.hasHit() || !ours.hasHit()) continue;
                EXPECT_TRUE(same(library.m_hitNormalWorld, ours.m_hitNormalWorld));
                EXPECT_TRUE(same(library.m_hitPointWorld, ours.m_hitPointWorld));
                ++hits;
            }
        }
    }
    EXPECT_GT(hits, 40);
}

// A convex shape swept at a mesh object gets the hit the library's world sweep test gives
// it: fraction, normal, point and triangle bit for bit, for spheres and a turned box, with
// the mesh moved and turned, with a closer hit already found, and with some penetration
// allowed.
TEST(MeshTree, SweepGivesTheLibrarysHit) {
    const auto mesh = cityBlock();
    btCollisionObject object;
    object.setCollisionShape(mesh->shared().shape.get());
    const MeshTree* tree = MeshTree::find(*object.getCollisionShape());
    ASSERT_NE(tree, nullptr);
    struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
        Sweep(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            triangle = r.m_localShapeInfo->m_triangleIndex;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        }
        int triangle = -1;
    };
    btSphereShape headroom(0.15f), wheel(0.35f);
    btBoxShape crate(btVector3(0.4f, 0.3f, 0.6f));
    const btConvexShape* shapes[] = {&headroom, &wheel, &crate};
    const btTransform placements[] = {
        btTransform::getIdentity(),
        btTransform(btQuaternion(btVector3(0, 1, 0), -0.4f), btVector3(-2.5f, 0.2f, 6)),
    };
    const btQuaternion turned(btVector3(0.3f, 1, 0.1f).normalized(), 0.9f);
    int hits = 0;
    for (const btTransform& at : placements) {
        object.setWorldTransform(at);
        for (const Segment& s : segments()) {
            for (size_t k = 0; k < 3; ++k) {
                const int variant = int(k + size_t(&s - segments().data())) % 3;
                SCOPED_TRACE(testing::Message() << s.what << ", shape " << k << ", variant " << variant);
                const btQuaternion turn = k == 2 ? turned : btQuaternion::getIdentity();
                const btTransform from(turn, at * s.from), to(turn, at * s.to);
                Sweep library(from.getOrigin(), to.getOrigin()), ours(from.getOrigin(), to.getOrigin());
                if (variant == 1) library.m_closestHitFraction = ours.m_closestHitFraction = 0.3f;
                const btScalar allowed = variant == 2 ? 0.05f : 0;
                btCollisionWorld::objectQuerySingle(shapes[k], from, to, &object, object.getCollisionShape(),
                                                    object.getWorldTransform(), library, allowed);
                ASSERT_TRUE(tree->sweep(*shapes[k], from, to, object, ours, allowed));
                EXPECT_EQ(library.hasHit(), ours.hasHit());
                EXPECT_EQ(library.m_closestHitFraction, ours.m_closestHitFraction);
                EXPECT_EQ(library.triangle, ours.triangle);
                // (A sweep's callback says it has a hit when given a closer one to begin with.)
                if (library.triangle < 0 || ours.triangle < 0) continue;
                EXPECT_TRUE(same(library.m_hitNormalWorld, ours.m_hitNormalWorld));
                EXPECT_TRUE(same(library.m_hitPointWorld, ours.m_hitPointWorld));
                ++hits;
            }
        }
    }
    EXPECT_GT(hits, 40);
}

// A segment whose direction has a component too small to invert is left to the library.
TEST(MeshTree, LeavesASegmentWithAnInfiniteSlopeToTheLibrary) {
    const auto mesh = cityBlock();
    const MeshTree* tree = MeshTree::find(*mesh->shared().shape);
    ASSERT_NE(tree, nullptr);
    Met ours;
    EXPECT_FALSE(tree->walk(ours, btVector3(5, 1, 0), btVector3(5, -1, 1e-39f)));
    EXPECT_TRUE(ours.met.empty());
}

// A box query meets the triangles the library's box query gives (in any order), and stops
// at the first that passes the test.
TEST(MeshTree, AnyMeetsTheLibrarysTrianglesInABox) {
    const auto mesh = cityBlock();
    btBvhTriangleMeshShape& shape = *mesh->shared().shape;
    const MeshTree* tree = MeshTree::find(shape);
    ASSERT_NE(tree, nullptr);
    using Key = std::vector<float>;  // a triangle's corners
    auto key = [](const btVector3* t) {
        Key k;
        for (int c = 0; c < 3; ++c) k.insert(k.end(), {t[c].x(), t[c].y(), t[c].z()});
        return k;
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-45, 45), up(-1, 10), size(0, 3);
    for (int i = 0; i < 80; ++i) {
        const btVector3 centre = i == 0 ? btVector3(10, 0.15f, 10) : btVector3(across(random), up(random), across(random));
        const btVector3 half = i == 0 ? btVector3(0, 0, 0) : btVector3(size(random), size(random), size(random));
        SCOPED_TRACE(testing::Message() << "box " << i);
        struct All : btTriangleCallback {
            void processTriangle(btVector3* t, int, int) override {
                Key k;
                for (int c = 0; c < 3; ++c) k.insert(k.end(), {t[c].x(), t[c].y(), t[c].z()});
                met.push_back(k);
            }
            std::vector<Key> met;
        } library;
        shape.processAllTriangles(&library, centre - half, centre + half);
        std::vector<Key> ours;
        EXPECT_FALSE(tree->any(centre - half, centre + half, [&](const btVector3* t) {
            ours.push_back(key(t));
            return false;
        }));
        std::sort(library.met.begin(), library.met.end());
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(library.met, ours);
        if (library.met.empty()) continue;
        int tested = 0;
        EXPECT_TRUE(tree->any(centre - half, centre + half, [&](const btVector3*) { return ++tested > 0; }));
        EXPECT_EQ(tested, 1);
    }
}
