// The rays a busy street casts in one frame: 100 cars with the traffic's six probes each
// (five ahead in a fan, one behind) and 100 pedestrians probing the ground under their
// feet, among blocks of buildings on a rolling ground of 25,000 triangles; and its sphere
// casts: each pedestrian's headroom and a sphere swept ahead of each car at wheel height.
// Ours go through the physics system's raycast and sphere cast, the reference through the
// library's own world ray and sweep tests over the same objects (the library's sweep also
// hits what its sphere starts in, ours passes it by). Nothing moves: only the queries are
// measured.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/Compare.h"
#include "bench/physics/RollingGround.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"

using namespace engine;

namespace {

constexpr int kCars = 100, kPeople = 100, kBlocks = 20;
constexpr int kCells = 112;      // 2 * 112 * 112 = 25,088 triangles
constexpr float kExtent = 600;   // m
constexpr float kProbe = 15;     // m, the probes ahead
constexpr float kRearProbe = 8;  // m
constexpr float kFeetProbe = 1;  // m
constexpr float kHeadroomRadius = 0.15f;  // m, a pedestrian's sphere cast up to standing height
constexpr float kWheelRadius = 0.35f;     // m, a sphere swept ahead of a car at wheel height
constexpr float kSweepAhead = 1.5f;       // m
const Vec3 kCar{1.8f, 1.2f, 4.0f};
const Vec3 kBlock{30, 20, 30};

const bench::RollingGround& ground() {
    static const bench::RollingGround g(kCells, kExtent);
    return g;
}

// Where everything stands: cars in lanes 10 m apart, each turned a little; pedestrians on
// the pavements between them; blocks in a ring round the middle.
struct Pose {
    Vec3 position;
    float yaw;  // degrees
};
Pose car(int i) { return {{float(i % 10) * 10 - 45, 0.8f, float(i / 10) * 12 - 54}, float(i * 37 % 360)}; }
Pose person(int i) { return {{float(i % 10) * 10 - 40, 1.0f, float(i / 10) * 12 - 50}, 0}; }
Vec3 block(int i) {
    const float a = float(i) * 2 * math::kPi / kBlocks;
    return {std::cos(a) * 90, kBlock.y / 2, std::sin(a) * 90};
}

struct Ray {
    Vec3 from, dir;
    float length;
};

// The frame's rays, the same for both sides.
std::vector<Ray> rays() {
    std::vector<Ray> out;
    for (int i = 0; i < kCars; ++i) {
        const Pose p = car(i);
        const Quat turn = glm::angleAxis(glm::radians(p.yaw), Vec3(0, 1, 0));
        const Vec3 front = p.position + turn * Vec3(0, 0, kCar.z / 2 + 0.1f);
        for (const float side : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f})
            out.push_back({front, glm::normalize(turn * Vec3(side, 0, 1)), kProbe});
        out.push_back({p.position - turn * Vec3(0, 0, kCar.z / 2 + 0.1f), turn * Vec3(0, 0, -1), kRearProbe});
    }
    for (int i = 0; i < kPeople; ++i) out.push_back({person(i).position + Vec3(0, 0.1f, 0), {0, -1, 0}, kFeetProbe + 0.1f});
    return out;
}

// The sweeps, the same for both sides.
struct Sweep {
    Vec3 from, dir;
    float radius, length;
};
std::vector<Sweep> sweeps() {
    std::vector<Sweep> out;
    for (int i = 0; i < kPeople; ++i) {
        const Vec3 feet = person(i).position - Vec3(0, 0.9f, 0);
        out.push_back({feet + Vec3(0, kHeadroomRadius, 0), {0, 1, 0}, kHeadroomRadius, 1.8f - kHeadroomRadius});
    }
    for (int i = 0; i < kCars; ++i) {
        const Pose p = car(i);
        const Quat turn = glm::angleAxis(glm::radians(p.yaw), Vec3(0, 1, 0));
        const Vec3 front = p.position + turn * Vec3(0, -0.2f, kCar.z / 2 + kWheelRadius + 0.05f);
        out.push_back({front, turn * Vec3(0, 0, 1), kWheelRadius, kSweepAhead});
    }
    return out;
}

// The street in the physics system, after a step.
struct PhysicsStreet {
    World world;
    PhysicsSystem& physics = world.addSystem<PhysicsSystem>();
    PhysicsStreet() {
        Scene& scene = world.newScene("bench");
        scene.createObject("Ground").addComponent<MeshCollider>().setMesh(
            CollisionMesh::create(ground().vertices, ground().indices));
        for (int i = 0; i < kBlocks; ++i) {
            GameObject& b = scene.createObject("Block");
            b.transform().setPosition(block(i));
            b.addComponent<BoxCollider>().setSize(kBlock);
        }
        for (int i = 0; i < kCars; ++i) {
            GameObject& c = scene.createObject("Car");
            c.transform().setPosition(car(i).position);
            c.transform().setRotation(glm::angleAxis(glm::radians(car(i).yaw), Vec3(0, 1, 0)));
            c.addComponent<BoxCollider>().setSize(kCar);
            c.addComponent<RigidBody>().setKinematic(true);
        }
        for (int i = 0; i < kPeople; ++i) {
            GameObject& p = scene.createObject("Person");
            p.transform().setPosition(person(i).position);
            auto& capsule = p.addComponent<CapsuleCollider>();
            capsule.setRadius(0.3f);
            capsule.setHeight(1.8f);
            p.addComponent<RigidBody>().setKinematic(true);
        }
        physics.physicsStep(Time::kFixedDeltaTime);
    }
};

void BM_RaysThroughPhysics(benchmark::State& state) {
    PhysicsStreet street;
    const std::vector<Ray> all = rays();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : all) hits += street.physics.raycast(r.from, r.dir, r.length).has_value();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_RaysThroughPhysics)->Unit(benchmark::kMicrosecond);

// The same objects in the library's collision world.
struct LibraryStreet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    bench::LibraryGround groundShape{ground()};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    LibraryStreet() {
        add(groundShape.shape.get(), btTransform::getIdentity());
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kBlock.x, kBlock.y, kBlock.z) * 0.5f));
        for (int i = 0; i < kBlocks; ++i)
            add(shapes.back().get(),
                btTransform(btQuaternion::getIdentity(), btVector3(block(i).x, block(i).y, block(i).z)));
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kCar.x, kCar.y, kCar.z) * 0.5f));
        for (int i = 0; i < kCars; ++i) {
            const Pose p = car(i);
            add(shapes.back().get(), btTransform(btQuaternion(btVector3(0, 1, 0), glm::radians(p.yaw)),
                                                 btVector3(p.position.x, p.position.y, p.position.z)));
        }
        shapes.push_back(std::make_unique<btCapsuleShape>(0.3f, 1.2f));
        for (int i = 0; i < kPeople; ++i) {
            const Vec3 at = person(i).position;
            add(shapes.back().get(), btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        }
        world.updateAabbs();
    }
    void add(btCollisionShape* shape, const btTransform& at) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(at);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
};

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }

// The reference: each ray its closest hit from the library's world ray test.
void BM_RaysThroughLibraryWorld(benchmark::State& state) {
    LibraryStreet street;
    const std::vector<Ray> all = rays();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : all) {
            const btVector3 a = toBt(r.from), b = toBt(r.from + r.dir * r.length);
            btCollisionWorld::ClosestRayResultCallback closest(a, b);
            street.world.rayTest(a, b, closest);
            hits += closest.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_RaysThroughLibraryWorld)->Unit(benchmark::kMicrosecond);
BENCH_COMPARE(BM_RaysThroughPhysics, BM_RaysThroughLibraryWorld, 1.0);

void BM_SpheresThroughPhysics(benchmark::State& state) {
    PhysicsStreet street;
    const std::vector<Sweep> all = sweeps();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Sweep& w : all) hits += street.physics.sphereCast(w.from, w.radius, w.dir, w.length).has_value();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SpheresThroughPhysics)->Unit(benchmark::kMicrosecond);

// The reference: each sphere its closest hit from the library's world sweep test. It is the
// bare sweep: its "hits" also count what a sphere already touches where it starts (each
// headroom sphere starts in its figure's capsule, on the ground), which the game's sphere cast
// leaves out, at the price of a touch test at the start.
void BM_SpheresThroughLibraryWorld(benchmark::State& state) {
    LibraryStreet street;
    const std::vector<Sweep> all = sweeps();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Sweep& w : all) {
            const btSphereShape sphere(w.radius);
            const btTransform a(btQuaternion::getIdentity(), toBt(w.from));
            const btTransform b(btQuaternion::getIdentity(), toBt(w.from + w.dir * w.length));
            btCollisionWorld::ClosestConvexResultCallback closest(a.getOrigin(), b.getOrigin());
            street.world.convexSweepTest(&sphere, a, b, closest);
            hits += closest.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SpheresThroughLibraryWorld)->Unit(benchmark::kMicrosecond);
BENCH_COMPARE(BM_SpheresThroughPhysics, BM_SpheresThroughLibraryWorld, 1.0);

}  // namespace
