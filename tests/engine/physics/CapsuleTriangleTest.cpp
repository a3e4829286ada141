#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/physics/CapsuleTriangleAlgorithm.h"

using namespace engine::physics_detail;

namespace {

constexpr float kRadius = 0.3f, kHeight = 1.8f;  // a walker's capsule

// A capsule over a mesh in a collision world of the library's own, with or without the
// capsule-triangle contact installed: the contacts each world finds for the same pose.
class Pair {
public:
    Pair(const std::vector<btVector3>& triangles, bool ours) {
        dispatcher_ = std::make_unique<btCollisionDispatcher>(&config_);
        if (ours) CapsuleTriangleAlgorithm::install(*dispatcher_, create_);
        world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), &broadphase_, &config_);
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            triangles_.addTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
        meshShape_ = std::make_unique<btBvhTriangleMeshShape>(&triangles_, true);
        mesh_.setCollisionShape(meshShape_.get());
        capsule_.setCollisionShape(&capsuleShape_);
        capsule_.setCollisionFlags(0);
        world_->addCollisionObject(&mesh_);
        world_->addCollisionObject(&capsule_);
    }
    ~Pair() {
        world_->removeCollisionObject(&capsule_);
        world_->removeCollisionObject(&mesh_);
    }

    struct Contact {
        btVector3 onMesh, onCapsule, normal;  // normal from the mesh to the capsule
        float distance;
    };
    std::vector<Contact> contacts(const btTransform& pose) {
        capsule_.setWorldTransform(pose);
        world_->updateAabbs();
        world_->performDiscreteCollisionDetection();
        std::vector<Contact> found;
        for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
            const bool capsuleFirst = m->getBody0() == &capsule_;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (capsuleFirst)
                    found.push_back({pt.m_positionWorldOnB, pt.m_positionWorldOnA, pt.m_normalWorldOnB, pt.getDistance()});
                else
                    found.push_back({pt.m_positionWorldOnA, pt.m_positionWorldOnB, -pt.m_normalWorldOnB, pt.getDistance()});
            }
        }
        return found;
    }

private:
    btDefaultCollisionConfiguration config_;
    CapsuleTriangleAlgorithm::CreateFunc create_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    btDbvtBroadphase broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    btTriangleMesh triangles_;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape_;
    btCollisionObject mesh_, capsule_;
    btCapsuleShape capsuleShape_{kRadius, kHeight - 2 * kRadius};
};

// A capsule standing upright with its lowest point `sunk` below (negative: above) `x`, `z`
// at height `y`, leaning by `lean` radians about the z axis.
btTransform standing(float x, float y, float z, float sunk, float lean = 0) {
    const btQuaternion tilt(btVector3(0, 0, 1), lean);
    const btVector3 bottom = btMatrix3x3(tilt) * btVector3(0, -(kHeight * 0.5f - kRadius), 0);
    return btTransform(tilt, btVector3(x, y - sunk + kRadius, z) - bottom);
}

// A 10 m square of pavement at height 0, with a kerb: its edge at x = 5 drops 0.15 m to the road.
std::vector<btVector3> pavement() {
    return {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5},  {-5, 0, -5}, {5, 0, 5},   {-5, 0, 5},
            {5, 0, -5},  {5, -0.15f, -5}, {5, -0.15f, 5}, {5, 0, -5}, {5, -0.15f, 5}, {5, 0, 5}};
}

void expectSame(const std::vector<Pair::Contact>& ours, const std::vector<Pair::Contact>& library,
                const std::string& what, float pointTolerance = 2e-4f) {
    ASSERT_EQ(ours.size(), library.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(what + ", contact " + std::to_string(i));
        EXPECT_NEAR(ours[i].distance, library[i].distance, 1e-4f);
        EXPECT_GT(ours[i].normal.dot(library[i].normal), 0.9999f);
        EXPECT_LT((ours[i].onMesh - library[i].onMesh).length(), pointTolerance);
        EXPECT_LT((ours[i].onCapsule - library[i].onCapsule).length(), pointTolerance);
    }
}

}  // namespace

TEST(CapsuleTriangle, GivesTheLibrarysContactsOnTheStreetsPoses) {
    const std::vector<btVector3> ramp = {{-5, 0, -5}, {5, 10 * std::tan(0.35f), -5}, {5, 10 * std::tan(0.35f), 5},
                                         {-5, 0, -5}, {5, 10 * std::tan(0.35f), 5},  {-5, 0, 5}};
    struct Case {
        const char* name;
        std::vector<btVector3> mesh;
        btTransform pose;
        size_t contacts;
    };
    const float rampY = 6 * std::tan(0.35f);  // the ramp's height at x = 1
    const Case cases[] = {
        {"resting flat", pavement(), standing(1.3f, 0, 0.7f, 0.005f), 1},
        {"resting on the diagonal of two triangles", pavement(), standing(0.5f, 0, 0.5f, 0.005f), 1},
        {"hanging over the kerb's edge", pavement(), standing(5.1f, 0, 0.3f, 0.02f), 1},
        {"leaning against the kerb's edge", pavement(), standing(5.2f, -0.1f, 0.3f, 0.0f, 0.5f), 1},
        {"lying across the kerb's edge", pavement(), btTransform(btQuaternion(btVector3(0, 0, 1), -1.8925f), btVector3(5, 0.3f, 0.3f)), 1},
        {"over the corner", pavement(), standing(5.1f, 0, 5.1f, 0.03f), 1},
        {"sloped", ramp, standing(1, rampY, -2, 0.04f), 1},
        {"clear of the kerb's edge, within reach", pavement(), standing(5.1f, 0, 0.3f, 0.005f), 1},
        {"out of reach", pavement(), standing(1.3f, 0, 0.7f, -0.1f), 0},
        {"sunk deep, its core still clear", pavement(), standing(1.3f, 0, 0.7f, kRadius - 0.02f), 1},
        {"sunk almost to its core", pavement(), standing(1.3f, 0, 0.7f, kRadius - 0.004f), 1},
        {"sunk past its core", pavement(), standing(1.3f, 0, 0.7f, 0.45f), 1},
        {"lying through the floor", pavement(), btTransform(btQuaternion(btVector3(0, 0, 1), 1.4f), btVector3(1, 0, 1)),
         2},
    };
    for (const Case& c : cases) {
        Pair ours(c.mesh, true), library(c.mesh, false);
        const auto got = ours.contacts(c.pose);
        expectSame(got, library.contacts(c.pose), c.name);
        EXPECT_EQ(got.size(), c.contacts) << c.name;
    }
}

// Where the segment lies parallel to the closest triangle (a capsule upright beside a wall,
// lying on the floor) every point of a stretch is as close: the contact may be taken anywhere
// along it, at the same distance and along the same normal.
TEST(CapsuleTriangle, ParallelToTheTriangleKeepsTheDistanceAndNormal) {
    const std::vector<btVector3> wall = {{0, -5, -5}, {0, 5, -5}, {0, 5, 5}, {0, -5, -5}, {0, 5, 5}, {0, -5, 5}};
    const btTransform poses[] = {
        btTransform(btQuaternion::getIdentity(), btVector3(kRadius - 0.004f, 1, 0.3f)),
        btTransform(btQuaternion(btVector3(1, 0, 0), 0.7f), btVector3(kRadius + 0.01f, 1, 0.3f)),
        btTransform(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(0.3f, 1, 0.3f)) *
            btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f)),
    };
    for (const btTransform& pose : poses) {
        Pair ours(wall, true), library(wall, false);
        const auto got = ours.contacts(pose), want = library.contacts(pose);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].distance, want[i].distance, 1e-4f);
            EXPECT_GT(got[i].normal.dot(want[i].normal), 0.9999f);
            EXPECT_NEAR(got[i].onMesh.x(), 0, 1e-4f);  // on the wall
            EXPECT_NEAR((got[i].onCapsule - got[i].onMesh).length(), std::abs(got[i].distance), 1e-4f);
        }
    }
}

// Uneven ground (a street of small tilted triangles) under capsules at random heights and
// leans: every contact the library finds is found, at the same points.
TEST(CapsuleTriangle, GivesTheLibrarysContactsOnUnevenGround) {
    std::mt19937 random{7};
    std::uniform_real_distribution<float> bump(-0.25f, 0.25f), across(-3, 3), lean(-0.6f, 0.6f), sunk(-0.03f, 0.4f);
    std::vector<btVector3> ground;
    btVector3 grid[9][9];
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) grid[i][j] = btVector3(float(i) - 4, bump(random), float(j) - 4);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            ground.insert(ground.end(), {grid[i][j], grid[i + 1][j], grid[i + 1][j + 1]});
            ground.insert(ground.end(), {grid[i][j], grid[i + 1][j + 1], grid[i][j + 1]});
        }
    Pair ours(ground, true), library(ground, false);
    size_t touching = 0;
    for (int k = 0; k < 400; ++k) {
        const btQuaternion tilt = btQuaternion(btVector3(0, 1, 0), across(random)) * btQuaternion(btVector3(0, 0, 1), lean(random));
        const btTransform pose(tilt, btVector3(across(random), kHeight * 0.5f - sunk(random), across(random)));
        const auto got = ours.contacts(pose);
        expectSame(got, library.contacts(pose), "pose " + std::to_string(k), 2e-3f);
        touching += got.empty() ? 0 : 1;
    }
    EXPECT_GT(touching, 200u);  // most poses meet the ground
}
