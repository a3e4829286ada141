// 100 cars on the track: under the car controller, driven by scripted traffic commands,
// against the same cars with bare wheel colliders, fixed torques and the same weave turned
// straight into steering angles, in the same run.
// Each iteration is one frame of one physics step with every engine service running, so
// the ratio is what the controller's own logic (commands, gearbox, grip, lights, wheel
// models, wheel particles and sounds) adds to the cost of the simulated cars.
// The same 100 cars parked, as the city's parked cars wait for a driver (the controller
// switched off, nobody at the wheel), against bare parked cars held by the same brakes:
// what a controller costs while nobody drives its car.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Compare.h"
#include "bench/vehicles/Frames.h"
#include "bench/vehicles/Weave.h"
#include "content/city/TrackBuilder.h"
#include "content/models/CarModel.h"
#include "engine/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"

using namespace engine;

namespace {

constexpr int kCars = 100;
constexpr float kSpacing = 24;  // m between cars of the 10 x 10 grid
constexpr float kDrag = 0.3f;   // 1/s on every car, so the fixed torques reach a top speed
// N*m per driven wheel of the reference cars: over the measured frames they move as fast
// on average as the controlled cars (the counter "v", m/s), so both sets are fast enough
// for the physics to sweep their bodies ahead and cost the world alike.
constexpr float kTorque = 450;
constexpr float kLock = 25;     // degrees, the controlled cars' front wheel lock
constexpr int kWarmUpFrames = 150;
// Speed limit of the controlled cars, above what they reach under the scripted throttle.
constexpr float kSpeedLimit = 15;

struct Scene100 {
    World world;
    std::vector<GameObject*> cars;

    Scene100() {
        Log::setEcho(false);
        EngineSystemsOptions o;
        o.render.mode = RenderMode::None;
        o.audio.openDevice = false;
        installEngineSystems(world, o);
        world.newScene("track");
        content::TrackBuilder::build(world.scene());
    }
    ~Scene100() { Log::setEcho(true); }

    Vec3 slot(int i) const {
        return {(float(i % 10) - 4.5f) * kSpacing, 0, (float(i / 10) - 4.5f) * kSpacing};
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(Time::kFixedDeltaTime);
    }
};

float meanSpeed(const std::vector<GameObject*>& cars) {
    float sum = 0;
    for (const GameObject* c : cars) sum += glm::length(c->getComponent<RigidBody>()->velocity());
    return sum / float(cars.size());
}

// What the controller sets up at its start step, done once by hand for the reference,
// with `torque` on every wheel and `brake` held. Returns the front wheels.
std::vector<WheelCollider*> bareWheels(GameObject& car, float radius, float torque = kTorque, float brake = 0) {
    std::vector<WheelCollider*> front;
    int index = 0;
    for (const char* name : {"WheelFR", "WheelFL", "WheelBR", "WheelBL"}) {
        Transform* model = car.transform().find(name);
        GameObject& o = car.scene().createObject(std::string(name) + "WheelCollider", &car.transform());
        o.transform().setPositionAndRotation(model->position(), car.transform().rotation());
        auto& c = o.addComponent<WheelCollider>();
        c.setSuspensionDistance(0.2f);
        c.setSuspensionSpring({25000, 1500, c.suspensionSpring().targetPosition});
        c.setRadius(radius);
        c.setMass(1000);
        WheelFrictionCurve fwd = c.forwardFriction();
        fwd.asymptoteValue = 5000, fwd.extremumSlip = 2, fwd.asymptoteSlip = 20, fwd.stiffness = 1.3f;
        c.setForwardFriction(fwd);
        WheelFrictionCurve side = c.sidewaysFriction();
        side.asymptoteValue = 7500, side.asymptoteSlip = 2, side.stiffness = 1.3f;
        c.setSidewaysFriction(side);
        c.setMotorTorque(torque);
        c.setBrakeTorque(brake);
        if (index < 2) front.push_back(&c);
        ++index;
    }
    return front;
}

void BM_FixedTorqueCars(benchmark::State& state) {
    Scene100 s;
    const float radius = content::CarModel::dimensions(content::CarBody::Sedan).wheelRadius;
    std::vector<std::vector<WheelCollider*>> fronts;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = content::CarModel::build(s.world.scene(), content::CarDesign{.withDriver = false});
        car.transform().setPosition(s.slot(i) + Vec3(0, 1, 0));
        car.getComponent<RigidBody>()->setDrag(kDrag);
        car.getComponent<RigidBody>()->setCenterOfMass({0, radius + 0.1f, 0});
        fronts.push_back(bareWheels(car, radius));
        s.cars.push_back(&car);
    }
    int frame = 0;
    auto steer = [&] {
        for (int i = 0; i < kCars; ++i)
            for (WheelCollider* c : fronts[size_t(i)]) c->setSteerAngle(bench_vehicles::weave(frame, i) * kLock);
        ++frame;
    };
    bench_vehicles::runFrames(state, kWarmUpFrames, [&] {
        steer();
        s.run(1);
    });
    state.counters["v"] = meanSpeed(s.cars);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_FixedTorqueCars)->Unit(benchmark::kMillisecond);

void BM_VehicleControlCars(benchmark::State& state) {
    Scene100 s;
    TemplateRef sedan;
    std::vector<game::AIVehicle*> drivers;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = content::CarModel::build(s.world.scene(), content::CarDesign{.withDriver = false});
        car.transform().setPosition(s.slot(i));
        car.getComponent<RigidBody>()->setDrag(kDrag);
        game::CarFitting fitting;
        fitting.status = game::VehicleStatus::AI;
        fitting.wheelRadius = content::CarModel::dimensions(content::CarBody::Sedan).wheelRadius;
        game::VehicleControl& vc = game::CarTemplates::equip(car, fitting);
        vc.carSetting.LimitForwardSpeed = kSpeedLimit;
        vc.carSetting.maxSteerAngle = kLock;
        drivers.push_back(car.getComponent<game::AIVehicle>());
        drivers.back()->setEnabled(false);  // the commands below stand in for the traffic driver
        s.cars.push_back(&car);
    }
    // The scripted commands: throttle and the weave.
    int frame = 0;
    auto command = [&] {
        for (int i = 0; i < kCars; ++i) {
            drivers[size_t(i)]->AIAccel = 0.6f;
            drivers[size_t(i)]->AISteer = bench_vehicles::weave(frame, i);
        }
        ++frame;
    };
    bench_vehicles::runFrames(state, kWarmUpFrames, [&] {
        command();
        s.run(1);
    });
    state.counters["v"] = meanSpeed(s.cars);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_VehicleControlCars)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_VehicleControlCars, BM_FixedTorqueCars, 1.25);

// The brake torque the controller holds on every wheel of a car with the throttle
// released (its engine brake).
constexpr float kParkedBrake = 1000;

void BM_BareParkedCars(benchmark::State& state) {
    Scene100 s;
    const float radius = content::CarModel::dimensions(content::CarBody::Sedan).wheelRadius;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = content::CarModel::build(s.world.scene(), content::CarDesign{.withDriver = false});
        car.transform().setPosition(s.slot(i) + Vec3(0, 1, 0));
        car.getComponent<RigidBody>()->setCenterOfMass({0, 0.25f, 0});
        bareWheels(car, radius, 0, kParkedBrake);
    }
    s.run(kWarmUpFrames);
    for (auto _ : state) s.run(1);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_BareParkedCars)->Unit(benchmark::kMillisecond);

void BM_ParkedCars(benchmark::State& state) {
    Scene100 s;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = content::CarModel::build(s.world.scene(), content::CarDesign{.withDriver = false});
        car.transform().setPosition(s.slot(i));
        game::CarFitting fitting;
        fitting.status = game::VehicleStatus::EmptyOff;
        fitting.wheelRadius = content::CarModel::dimensions(content::CarBody::Sedan).wheelRadius;
        game::CarTemplates::equip(car, fitting);
    }
    s.run(kWarmUpFrames);
    for (auto _ : state) s.run(1);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_ParkedCars)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_ParkedCars, BM_BareParkedCars, 1.5);

}  // namespace
