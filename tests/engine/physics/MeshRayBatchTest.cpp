#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/CollisionMeshShared.h"
#include "engine/physics/MeshRayBatch.h"
#include "tests/engine/physics/TriangleRay.h"

using namespace engine;
using namespace engine::physics_detail;

namespace {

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

void castAlone(btCollisionObject& mesh, TriangleRay& ray) {
    btTransform from = btTransform::getIdentity(), to = from;
    from.setOrigin(ray.m_rayFromWorld);
    to.setOrigin(ray.m_rayToWorld);
    btCollisionWorld::rayTestSingle(from, to, &mesh, mesh.getCollisionShape(), mesh.getWorldTransform(), ray);
}

// Casts the rays from `hubs` down `down` at the mesh alone and together (with `near` kept
// by the caller), expects the same hits and returns how many rays hit. The last ray has met
// something closer already when `blocked`: the mesh must not override that.
int expectSameHits(btCollisionObject& mesh, MeshRayBatch::Near& near, const std::vector<btVector3>& hubs,
                   const btVector3& down, bool blocked = false) {
    std::vector<TriangleRay> alone, together;
    for (const btVector3& hub : hubs) {
        alone.emplace_back(hub, hub + down);
        together.emplace_back(hub, hub + down);
    }
    if (blocked) together.back().m_closestHitFraction = alone.back().m_closestHitFraction = 0.4f;
    std::vector<btCollisionWorld::ClosestRayResultCallback*> batch;
    for (TriangleRay& r : alone) castAlone(mesh, r);
    for (TriangleRay& r : together) batch.push_back(&r);
    MeshRayBatch::cast(mesh, near, batch.data(), batch.size());
    int hits = 0;
    for (size_t w = 0; w < hubs.size(); ++w) {
        SCOPED_TRACE(testing::Message() << "wheel " << w);
        EXPECT_EQ(alone[w].hasHit(), together[w].hasHit());
        EXPECT_EQ(alone[w].m_closestHitFraction, together[w].m_closestHitFraction);
        if (!alone[w].hasHit() || !together[w].hasHit()) continue;
        EXPECT_EQ(alone[w].triangle, together[w].triangle);
        EXPECT_TRUE(same(alone[w].m_hitNormalWorld, together[w].m_hitNormalWorld));
        EXPECT_TRUE(same(alone[w].m_hitPointWorld, together[w].m_hitPointWorld));
        ++hits;
    }
    return hits;
}

// A car's four wheel hubs and the way down its suspension.
std::vector<btVector3> hubsOf(const btTransform& car) {
    std::vector<btVector3> hubs;
    for (int w = 0; w < 4; ++w) hubs.push_back(car * btVector3(w % 2 ? -0.8f : 0.8f, 0, w < 2 ? 1.25f : -1.25f));
    return hubs;
}
btVector3 downOf(const btTransform& car) { return car.getBasis().getColumn(1) * -0.9f; }

}  // namespace

// Each car's four wheel rays cast together at the mesh give exactly the hits that the
// library's ray test gives each of them alone: fraction, normal, point and triangle, bit
// for bit, also where a ray runs down a shared edge or through a shared corner, and
// whether the leaves near the rays are found anew or kept from the car before.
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
        for (bool keep : {false, true}) {
            ground.setWorldTransform(place.pose);
            MeshRayBatch::Near kept;
            int hits = 0;
            // Cars placed with the ground on a 0.5 m raster (their wheels on grid lines and
            // corners too), some at an angle, some rolled over and casting at the sky, some
            // high above the ground.
            for (int i = 0; i < 400; ++i) {
                SCOPED_TRACE(testing::Message() << place.name << (keep ? ", kept" : ", anew") << ", car " << i);
                const btVector3 at((i % 20) * 0.5f - 5.0f, i % 7 == 0 ? 3.0f : 0.6f, (i / 20) * 2.5f - 25.0f);
                const float yaw = (i % 3) * 0.4f, roll = i % 11 == 0 ? 3.0f : 0;
                const btTransform car = place.pose * btTransform(btQuaternion(yaw, 0, roll), at);
                MeshRayBatch::Near fresh;
                hits += expectSameHits(ground, keep ? kept : fresh, hubsOf(car), downOf(car), i % 5 == 0);
            }
            EXPECT_GT(hits, 1000) << place.name;  // most rays reach the ground
        }
    }
}

// A car driving a long curve over two grounds in turn, its leaves kept from step to step
// for each of them: each step's hits are those of the rays alone, while the leaves are
// found anew only now and then.
TEST(MeshRayBatch, KeptLeavesGiveTheHitsOfFreshCasts) {
    const auto first = bumpyGrid(40), second = bumpyGrid(30);
    btCollisionObject a, b;
    a.setCollisionShape(first->shared().shape.get());
    a.setWorldTransform(btTransform::getIdentity());
    b.setCollisionShape(second->shared().shape.get());
    b.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(1, 0.1f, -2)));
    std::vector<MeshRayBatch::Near> kept;
    int hits = 0, found = 0;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const float angle = step * 0.004f;  // 0.2 m a step on a 50 m circle
        const btTransform car(btQuaternion(-angle, 0.02f * std::sin(step * 0.1f), 0),
                              btVector3(50 * std::sin(angle) - 25, 0.6f, 50 * std::cos(angle) - 50));
        for (int g = 0; g < 2; ++g) {
            MeshRayBatch::Near& near = MeshRayBatch::nearOf(kept, g == 0 ? first : second);
            const unsigned short before = near.found ? near.min[0] : 0xffff;
            hits += expectSameHits(g == 0 ? a : b, near, hubsOf(car), downOf(car));
            if (near.min[0] != before) ++found;
        }
    }
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_GT(hits, 3000);
    EXPECT_LT(found, 600);  // kept for most steps
    EXPECT_GT(found, 10);   // and found again as the car moves on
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
        MeshRayBatch::Near near;
        expectSameHits(ground, near, {hubs, hubs + 4}, btVector3(0, -0.9f, 0));
        TriangleRay alone(hubs[3], hubs[3] - btVector3(0, 0.9f, 0));
        castAlone(ground, alone);
        if (x > 0 && alone.triangle < 2) ++slabHitsBeside;
    }
    EXPECT_LT(slabHitsBeside, 5);  // the far ones land on the lower ground
}
