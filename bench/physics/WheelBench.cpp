// 100 four-wheel cars circling on a ground of about 100,000 triangles: our wheel
// colliders against the library's own raycast vehicle, on the same mesh, the same chassis
// and the same step. Each iteration is one physics step of all cars.
//
// The fair reference casts its wheels' rays as ours do: each ray skips its own chassis
// before any shape test and is as long as ours (from one radius above the top of the
// travel to a radius below its bottom). The library's default caster tests every ray
// against the car's own chassis, which it starts inside; that one is kept for history.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/Compare.h"
#include "bench/physics/RollingGround.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;

namespace {

constexpr int kCars = 100;
constexpr int kCells = 224;            // 2 * 224 * 224 = 100,352 triangles
constexpr float kExtent = 1200;        // m
constexpr float kMass = 1200;          // kg
constexpr float kRadius = 0.35f;       // m
constexpr float kTravel = 0.2f;        // m
constexpr float kTorque = 300;         // N*m per wheel
constexpr float kSteer = 10;           // degrees, front wheels
constexpr float kHalfTrack = 0.8f, kHalfBase = 1.3f, kWheelTop = -0.1f;
const Vec3 kBody{1.8f, 0.6f, 4.0f};

const bench::RollingGround& ground() {
    static const bench::RollingGround g(kCells, kExtent);
    return g;
}

Vec3 carStart(int i) { return {float(i % 10) * 40 - 180, 1.0f, float(i / 10) * 40 - 180}; }

void BM_WheelColliderCars(benchmark::State& state) {
    World world;
    auto& physics = world.addSystem<PhysicsSystem>();
    Scene& scene = world.newScene("bench");
    GameObject& g = scene.createObject("Ground");
    g.addComponent<MeshCollider>().setMesh(CollisionMesh::create(ground().vertices, ground().indices));
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = scene.createObject("Car");
        car.transform().setPosition(carStart(i));
        car.addComponent<BoxCollider>().setSize(kBody);
        auto& body = car.addComponent<RigidBody>();
        body.setMass(kMass);
        body.setCenterOfMass({0, -0.3f, 0});
        body.setDrag(0.3f);
        for (int w = 0; w < 4; ++w) {
            GameObject& o = scene.createObject("WheelCollider", &car.transform());
            o.transform().setLocalPosition({w % 2 ? -kHalfTrack : kHalfTrack, kWheelTop, w < 2 ? kHalfBase : -kHalfBase});
            auto& wc = o.addComponent<WheelCollider>();
            wc.setRadius(kRadius);
            wc.setSuspensionDistance(kTravel);
            wc.setSuspensionSpring({30000, 2500, 0.5f});
            wc.setMotorTorque(kTorque);
            if (w < 2) wc.setSteerAngle(kSteer);
        }
    }
    for (int i = 0; i < 100; ++i) physics.physicsStep(Time::kFixedDeltaTime);  // settle and get going
    for (auto _ : state) physics.physicsStep(Time::kFixedDeltaTime);
    state.SetItemsProcessed(state.iterations() * kCars);
    // What the cars were doing: mean speed (m/s) and mean height of the centre of mass (m).
    float speed = 0, height = 0;
    for (RigidBody* b : scene.findObjectsOfType<RigidBody>()) {
        speed += glm::length(b->velocity()) / kCars;
        height += b->worldCenterOfMass().y / kCars;
    }
    state.counters["speed"] = speed;
    state.counters["height"] = height;
}
BENCHMARK(BM_WheelColliderCars)->Unit(benchmark::kMicrosecond);

// A wheel ray that skips its own chassis before any shape test, as ours skip their body.
class SelfFilteringRaycaster : public btVehicleRaycaster {
public:
    SelfFilteringRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}

    // The vehicle asks from the top of the travel down to the wheel's bottom at rest
    // length; the ray starts one radius higher, as ours, and the answer is given back
    // along the vehicle's own ray.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        const btVector3 dir = (to - from).normalized();
        const btVector3 start = from - dir * kRadius;
        Ray ray(chassis_, start, to);
        world_.rayTest(start, to, ray);
        if (!ray.hasHit()) return nullptr;
        const auto* body = btRigidBody::upcast(ray.m_collisionObject);
        if (body == nullptr || !body->hasContactResponse()) return nullptr;
        const float reach = (to - start).length(), length = (to - from).length();
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = (ray.m_closestHitFraction * reach - kRadius) / length;
        return const_cast<btRigidBody*>(body);
    }

private:
    struct Ray : btCollisionWorld::ClosestRayResultCallback {
        Ray(const btCollisionObject& own, const btVector3& from, const btVector3& to)
            : ClosestRayResultCallback(from, to), own(own) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy->m_clientObject != &own && ClosestRayResultCallback::needsCollision(proxy);
        }
        const btCollisionObject& own;
    };
    btDynamicsWorld& world_;
    const btCollisionObject& chassis_;
};

enum class Caster { SelfFiltering, Default };

void bulletRaycastVehicleCars(benchmark::State& state, Caster caster) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity({0, -9.81f, 0});
    world.setForceUpdateAllAabbs(false);

    bench::LibraryGround groundShape(ground());
    // The library's vehicle only stands on rigid bodies: the ground is a static one.
    btRigidBody groundObject(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, groundShape.shape.get()));
    groundObject.forceActivationState(ISLAND_SLEEPING);
    world.addRigidBody(&groundObject);

    // The same chassis as ours: a box with the centre of mass 0.3 below its middle.
    btBoxShape box(btVector3(kBody.x, kBody.y, kBody.z) * 0.5f);
    btCompoundShape chassisShape(false, 1);
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0)), &box);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(kMass, inertia);
    btDefaultVehicleRaycaster defaultRaycaster(&world);
    std::vector<std::unique_ptr<SelfFilteringRaycaster>> raycasters;
    btRaycastVehicle::btVehicleTuning tuning;
    // Its spring is per kilogram of chassis: the same 30000 N/m per wheel as ours.
    tuning.m_suspensionStiffness = 30000 / kMass;
    tuning.m_suspensionDamping = 2500 / kMass;
    tuning.m_suspensionCompression = tuning.m_suspensionDamping;
    tuning.m_frictionSlip = 1.0f;
    tuning.m_maxSuspensionTravelCm = kTravel * 100;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    for (int i = 0; i < kCars; ++i) {
        const Vec3 p = carStart(i);
        btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassisShape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y - 0.3f, p.z)));
        // The same drag as ours: the library's damping d scales velocity by (1 - d)^dt.
        auto damping = [](float drag) {
            return 1 - std::pow(1 / (1 + drag * Time::kFixedDeltaTime), 1 / Time::kFixedDeltaTime);
        };
        body->setDamping(damping(0.3f), damping(0.05f));
        body->setSleepingThresholds(0.05f, 0.05f);
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setCcdMotionThreshold(0.3f);
        body->setCcdSweptSphereRadius(0.24f);
        world.addRigidBody(body.get());
        btVehicleRaycaster* raycaster = &defaultRaycaster;
        if (caster == Caster::SelfFiltering) {
            raycasters.push_back(std::make_unique<SelfFilteringRaycaster>(world, *body));
            raycaster = raycasters.back().get();
        }
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycaster);
        vehicle->setCoordinateSystem(0, 1, 2);
        for (int w = 0; w < 4; ++w) {
            const btVector3 at(w % 2 ? -kHalfTrack : kHalfTrack, kWheelTop + 0.3f, w < 2 ? kHalfBase : -kHalfBase);
            vehicle->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning, w < 2);
            vehicle->applyEngineForce(kTorque / kRadius, w);
            if (w < 2) vehicle->setSteeringValue(kSteer * math::kDeg2Rad, w);
        }
        world.addAction(vehicle.get());
        bodies.push_back(std::move(body));
        vehicles.push_back(std::move(vehicle));
    }
    for (int i = 0; i < 100; ++i) world.stepSimulation(Time::kFixedDeltaTime, 0, Time::kFixedDeltaTime);
    for (auto _ : state) world.stepSimulation(Time::kFixedDeltaTime, 0, Time::kFixedDeltaTime);
    state.SetItemsProcessed(state.iterations() * kCars);
    float speed = 0, height = 0;
    for (auto& b : bodies) {
        speed += b->getLinearVelocity().length() / kCars;
        height += b->getCenterOfMassPosition().y() / kCars;
    }
    state.counters["speed"] = speed;
    state.counters["height"] = height;
    // Chassis that touch the ground (or come within the contact margin of it) after the run.
    int touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++touching;
    state.counters["touching"] = touching;
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&groundObject);
}

void BM_BulletRaycastVehicleCars(benchmark::State& state) { bulletRaycastVehicleCars(state, Caster::SelfFiltering); }
BENCHMARK(BM_BulletRaycastVehicleCars)->Unit(benchmark::kMicrosecond);
BENCH_COMPARE(BM_WheelColliderCars, BM_BulletRaycastVehicleCars, 1.0);

void BM_BulletRaycastVehicleCarsDefault(benchmark::State& state) { bulletRaycastVehicleCars(state, Caster::Default); }
BENCHMARK(BM_BulletRaycastVehicleCarsDefault)->Unit(benchmark::kMicrosecond);

}  // namespace
