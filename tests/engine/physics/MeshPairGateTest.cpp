#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/MeshPairGate.h"
#include "engine/physics/MeshTree.h"

using namespace engine::physics_detail;

namespace {

// The triangles the library's own tree search hands out for a box.
struct Count : btTriangleCallback {
    void processTriangle(btVector3*, int, int) override { ++found; }
    int found = 0;
};

// A kerbed street: a 40 m square of road at height 0 with a raised pavement block in the
// middle, both as boxes with sides, as the city builds its ground.
void box(btTriangleMesh& m, const btVector3& lo, const btVector3& hi) {
    const btVector3 c[8] = {{lo.x(), lo.y(), lo.z()}, {hi.x(), lo.y(), lo.z()}, {hi.x(), lo.y(), hi.z()},
                            {lo.x(), lo.y(), hi.z()}, {lo.x(), hi.y(), lo.z()}, {hi.x(), hi.y(), lo.z()},
                            {hi.x(), hi.y(), hi.z()}, {lo.x(), hi.y(), hi.z()}};
    const int faces[6][4] = {{4, 5, 6, 7}, {0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces) {
        m.addTriangle(c[f[0]], c[f[1]], c[f[2]]);
        m.addTriangle(c[f[0]], c[f[2]], c[f[3]]);
    }
}

struct Street {
    Street() {
        for (int i = -2; i < 2; ++i)
            for (int j = -2; j < 2; ++j)
                box(road, btVector3(i * 10.f, -1, j * 10.f), btVector3(i * 10.f + 10, 0, j * 10.f + 10));
        box(pavement, btVector3(-6, -1, -6), btVector3(6, 0.15f, 6));
        std::mt19937 random{11};
        std::uniform_real_distribution<float> across(-20, 20), near(-1.5f, 1.5f);
        for (int i = 0; i < 300; ++i) {
            const btVector3 a(across(random), near(random), across(random));
            litter.addTriangle(a, a + btVector3(near(random), near(random), near(random)),
                               a + btVector3(near(random), near(random), near(random)));
        }
        roadShape = std::make_unique<btBvhTriangleMeshShape>(&road, true);
        pavementShape = std::make_unique<btBvhTriangleMeshShape>(&pavement, true);
        litterShape = std::make_unique<btBvhTriangleMeshShape>(&litter, true);
        // Each shape keeps its tree in its user pointer, as the city's meshes do.
        for (btBvhTriangleMeshShape* shape : {roadShape.get(), pavementShape.get(), litterShape.get()}) {
            trees.push_back(MeshTree::of(*shape));
            shape->setUserPointer(trees.back().get());
        }
    }
    btTriangleMesh road, pavement, litter;  // litter: small triangles strewn over the street
    std::unique_ptr<btBvhTriangleMeshShape> roadShape, pavementShape, litterShape;
    std::vector<std::unique_ptr<MeshTree>> trees;
};

}  // namespace

// The gate finds a triangle near a box exactly where the library's search of the mesh finds a
// triangle for it, the mesh placed anywhere; most boxes clear of the ground are passed.
TEST(MeshPairGate, FindsATriangleWhereverTheLibrarysSearchFindsOne) {
    Street street;
    std::mt19937 random{3};
    std::uniform_real_distribution<float> across(-25, 25), up(-1.5f, 3), size(0.05f, 3);
    const btTransform frames[] = {btTransform::getIdentity(),
                                  btTransform(btQuaternion(btVector3(0, 1, 0), 0.6f), btVector3(30, -2, 5))};
    for (const btTransform& frame : frames) {
        int passed = 0, met = 0;
        for (int k = 0; k < 4000; ++k) {
            const btVector3 lo = frame(btVector3(across(random), up(random), across(random)));
            const btVector3 hi = lo + btVector3(size(random), size(random), size(random));
            for (const btBvhTriangleMeshShape* mesh :
                 {street.roadShape.get(), street.pavementShape.get(), street.litterShape.get()}) {
                // The library searches the box in the mesh's space, as the mesh collision does.
                btVector3 localLo, localHi;
                btTransformAabb(lo, hi, 0, frame.inverse(), localLo, localHi);
                Count count;
                mesh->processAllTriangles(&count, localLo, localHi);
                const bool gate = MeshPairGate::anyTriangleNear(*MeshTree::find(*mesh), frame, lo, hi);
                ASSERT_EQ(gate, count.found > 0) << "box " << k;
                met += gate ? 1 : 0;
                passed += gate ? 0 : 1;
            }
        }
        EXPECT_GT(met, 400);
        EXPECT_GT(passed, 2000);
    }
}

namespace {

// A body and the street in a dynamics world of the library's own, with the gate or without.
class Drop {
public:
    Drop(Street& street, btCollisionShape& shape, const btTransform& start, const btVector3& velocity, bool gate) {
        dispatcher_ = std::make_unique<btCollisionDispatcher>(&config_);
        if (gate) MeshPairGate::install(*dispatcher_);
        world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), &broadphase_, &solver_, &config_);
        for (btBvhTriangleMeshShape* mesh : {street.roadShape.get(), street.pavementShape.get()}) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(mesh);
            world_->addCollisionObject(o.get(), 1, 2);
            ground_.push_back(std::move(o));
        }
        btVector3 inertia;
        shape.calculateLocalInertia(70, inertia);
        body_ = std::make_unique<btRigidBody>(70, nullptr, &shape, inertia);
        body_->setWorldTransform(start);
        body_->setLinearVelocity(velocity);
        body_->setAngularFactor(btVector3(0, 1, 0));
        world_->addRigidBody(body_.get(), 2, 1);
    }
    ~Drop() {
        world_->removeRigidBody(body_.get());
        for (auto& o : ground_) world_->removeCollisionObject(o.get());
    }
    btTransform step() {
        world_->stepSimulation(0.02f, 0, 0.02f);
        return body_->getWorldTransform();
    }

private:
    btDefaultCollisionConfiguration config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<std::unique_ptr<btCollisionObject>> ground_;
    std::unique_ptr<btRigidBody> body_;
};

}  // namespace

// A walker's capsule and a car-sized box falling onto the street, walking or sliding over the
// kerb onto the road and on: with the gate, every step ends exactly where it ends without.
TEST(MeshPairGate, BodiesOnTheStreetMoveAsWithoutTheGate) {
    Street street;
    btCompoundShape walker, car;
    btCapsuleShape capsule(0.3f, 1.2f);
    btBoxShape hull(btVector3(0.9f, 0.5f, 2.1f));
    walker.addChildShape(btTransform::getIdentity(), &capsule);
    car.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0)), &hull);
    struct Case {
        btCompoundShape* shape;
        btVector3 start, velocity;
    };
    const Case cases[] = {
        {&walker, {2, 2.5f, 1}, {1.4f, 0, 0.3f}},      // lands on the pavement, walks off the kerb
        {&walker, {-15, 0.95f, 3}, {0, 0, 1.2f}},      // on the road, away from the pavement
        {&car, {-12, 1.5f, -3}, {8, 0, 0.5f}},         // slides into the pavement block
        {&car, {14, 0.8f, 14}, {-3, 0, -0.2f}},        // settles on the road
    };
    for (const Case& c : cases) {
        const btTransform start(btQuaternion::getIdentity(), c.start);
        Drop gated(street, *c.shape, start, c.velocity, true), plain(street, *c.shape, start, c.velocity, false);
        for (int i = 0; i < 200; ++i) {
            const btTransform a = gated.step(), b = plain.step();
            ASSERT_EQ(a.getOrigin(), b.getOrigin()) << "step " << i;
            ASSERT_EQ(a.getRotation(), b.getRotation()) << "step " << i;
        }
    }
}
