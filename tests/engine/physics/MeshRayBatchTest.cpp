#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/CollisionMeshShared.h"
#include "engine/physics/MeshRayBatch.h"

using namespace engine;
using namespace engine::physics_detail;

namespace {

// A ray that keeps the triangle it hit, to compare which triangle won.
struct Ray : btCollisionWorld::ClosestRayResultCallback {
    Ray(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        triangle = r.m_localShapeInfo->m_triangleIndex;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int triangle = -1;
};

bool same(const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

// A bumpy grid of 5 m cells, like a stretch of the city's ground.
std::shared_ptr<const CollisionMesh> bumpyGrid(int cells) {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    const float step = 5.0f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float px = x * step - cells * step / 2, pz = z * step - cells * step / 2;
            vertices.push_back({px, 0.3f * std::sin(px * 0.7f) * std::cos(pz * 0.4f), pz});
        }
    const uint32_t row = uint32_t(cells + 1);
    for (uint32_t z = 0; z < uint32_t(cells); ++z)
        for (uint32_t x = 0; x < uint32_t(cells); ++x) {
            const uint32_t i = z * row + x;
            indices.insert(indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
    return CollisionMesh::create(std::move(vertices), std::move(indices));
}

}  // namespace

void castAlone(btCollisionObject& mesh, Ray& ray) {
    btTransform from = btTransform::getIdentity(), to = from;
    from.setOrigin(ray.m_rayFromWorld);
    to.setOrigin(ray.m_rayToWorld);
    btCollisionWorld::rayTestSingle(from, to, &mesh, mesh.getCollisionShape(), mesh.getWorldTransform(), ray);
}

void expectSameHit(const Ray& alone, const Ray& together) {
    ASSERT_EQ(alone.hasHit(), together.hasHit());
    EXPECT_EQ(alone.m_closestHitFraction, together.m_closestHitFraction);
    if (!alone.hasHit()) return;
    EXPECT_EQ(alone.triangle, together.triangle);
    EXPECT_TRUE(same(alone.m_hitNormalWorld, together.m_hitNormalWorld));
    EXPECT_TRUE(same(alone.m_hitPointWorld, together.m_hitPointWorld));
}

// Each car's four wheel rays cast together at the mesh give exactly the hits that the
// library's ray test gives each of them alone: fraction, normal, point and triangle, bit
// for bit, also where a ray runs down a shared edge or through a shared corner.
TEST(MeshRayBatch, GivesEachRayTheHitOfItsOwnCast) {
    const auto mesh = bumpyGrid(40);
    btCollisionObject ground;
    ground.setCollisionShape(mesh->shared().shape.get());
    struct Place {
        const char* name;
        btTransform pose;
    };
    const Place places[] = {
        {"unmoved", btTransform::getIdentity()},
        {"raised and moved", btTransform(btQuaternion::getIdentity(), btVector3(3.1f, -0.7f, 12.9f))},
        {"turned", btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(-4, 0.2f, 1))},
        {"tilted", btTransform(btQuaternion(btVector3(1, 0, 0.3f).normalized(), 0.15f), btVector3(0, 0.5f, 0))},
    };
    for (const Place& place : places) {
        ground.setWorldTransform(place.pose);
        int hits = 0;
        // Cars placed with the ground on a 2.5 m raster (their wheels on grid lines and
        // corners too), some at an angle, some rolled over and casting at the sky, some high
        // above the ground.
        for (int i = 0; i < 400; ++i) {
            SCOPED_TRACE(testing::Message() << place.name << ", car " << i);
            const btVector3 at((i % 20) * 2.5f - 25.0f, i % 7 == 0 ? 3.0f : 0.6f, (i / 20) * 2.5f - 25.0f);
            const float yaw = (i % 3) * 0.4f, roll = i % 11 == 0 ? 3.0f : 0;
            const btTransform car = place.pose * btTransform(btQuaternion(yaw, 0, roll), at);
            std::vector<Ray> alone, together;
            for (int w = 0; w < 4; ++w) {
                const btVector3 hub = car * btVector3(w % 2 ? -0.8f : 0.8f, 0, w < 2 ? 1.25f : -1.25f);
                const btVector3 down = car.getBasis().getColumn(1) * -0.9f;
                alone.emplace_back(hub, hub + down);
                together.emplace_back(hub, hub + down);
            }
            // One ray has met something closer already: the mesh must not override it.
            together[3].m_closestHitFraction = alone[3].m_closestHitFraction = 0.4f;
            std::vector<btCollisionWorld::ClosestRayResultCallback*> batch;
            for (int w = 0; w < 4; ++w) {
                castAlone(ground, alone[w]);
                batch.push_back(&together[w]);
            }
            MeshRayBatch::cast(ground, batch.data(), batch.size());
            for (int w = 0; w < 4; ++w) {
                SCOPED_TRACE(testing::Message() << "wheel " << w);
                expectSameHit(alone[w], together[w]);
                hits += alone[w].hasHit();
            }
        }
        EXPECT_GT(hits, 800) << place.name;  // most rays reach the ground
    }
}

// A ray that passes a few millimetres beside a large triangle still counts as hitting it in
// the library's triangle test (its edge tolerance grows with the triangle), but the
// library's walk never offers it that triangle once the ray is outside the triangle's
// bounds in the tree. Cast together with rays over the triangle, the ray must still miss
// it, as it does alone, and go on to the ground below.
TEST(MeshRayBatch, ARayBesideALargeTriangleMissesItAsItDoesAlone) {
    // A 60 m raised slab ending at x = 0, and a lower ground beyond it.
    std::vector<Vec3> vertices = {{-60, 0.15f, -30}, {0, 0.15f, -30}, {-60, 0.15f, 30}, {0, 0.15f, 30},
                                  {0, 0, -30},       {60, 0, -30},    {0, 0, 30},       {60, 0, 30}};
    std::vector<uint32_t> indices = {0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};
    const auto mesh = CollisionMesh::create(std::move(vertices), std::move(indices));
    btCollisionObject ground;
    ground.setCollisionShape(mesh->shared().shape.get());
    ground.setWorldTransform(btTransform::getIdentity());
    const float beside[] = {-0.001f, 0, 0.0005f, 0.001f, 0.002f, 0.003f, 0.005f, 0.008f, 0.012f, 0.02f, 0.05f};
    int slabHitsBeside = 0;
    for (float x : beside) {
        SCOPED_TRACE(testing::Message() << "ray at x = " << x);
        // Three wheels over the slab, one at x.
        const btVector3 hubs[4] = {{-1.6f, 0.6f, 1.3f}, {-1.6f, 0.6f, -1.3f}, {-0.8f, 0.6f, 0}, {x, 0.6f, 0.4f}};
        std::vector<Ray> alone, together;
        std::vector<btCollisionWorld::ClosestRayResultCallback*> batch;
        for (const btVector3& hub : hubs) {
            alone.emplace_back(hub, hub - btVector3(0, 0.9f, 0));
            together.emplace_back(hub, hub - btVector3(0, 0.9f, 0));
        }
        for (size_t w = 0; w < 4; ++w) {
            castAlone(ground, alone[w]);
            batch.push_back(&together[w]);
        }
        MeshRayBatch::cast(ground, batch.data(), batch.size());
        for (size_t w = 0; w < 4; ++w) {
            SCOPED_TRACE(testing::Message() << "wheel " << w);
            expectSameHit(alone[w], together[w]);
        }
        if (x > 0 && alone[3].triangle < 2) ++slabHitsBeside;
    }
    EXPECT_LT(slabHitsBeside, 5);  // the far ones land on the lower ground
}
