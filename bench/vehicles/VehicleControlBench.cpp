// 100 cars on the track: under the car controller, driven by scripted traffic commands,
// against the same cars with bare wheel colliders that the benchmark itself gives what the
// controller would give them for those commands (steering, grip, drive and brake at the
// speed limit), in the same run.
// Each iteration is one frame of one physics step with every engine service running, so
// the ratio is what the controller's own logic (commands, gearbox, grip, lights, wheel
// models, wheel particles and sounds) adds to the cost of the simulated cars. Both sides
// measure the same frames: the cars' paths, and with them the physics' work, change as
// they drive on.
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
constexpr float kDrag = 0.3f;   // 1/s on every car
constexpr float kLock = 25;     // degrees, the controlled cars' front wheel lock
constexpr int kWarmUpFrames = 150;
constexpr int kMeasuredFrames = 1000;
// Speed limit of the controlled cars (the controller's speed measure). The scripted throttle
// takes them to it within the warm-up, and they hold it from then on: below it the engine
// drives every wheel, at it the controller cuts the engine and brakes the driven wheels.
constexpr float kSpeedLimit = 15;

// The reference cars are physically the controlled ones, so that the pair measures the
// controller's code and not two fleets that drive differently:
// - the centre of mass the controller holds the cars at (CarTemplates::equip);
constexpr engine::Vec3 kCentreOfMass{0, 0.25f, 0};
// - the grip the controller gives the tyres at these speeds once its grip easing has
//   settled (divisor 1.5), on both curves;
const float kStiffness = game::CarSetting{}.stiffness / 1.5f;
// - the sideways breakaway slip it sets from the steering command, |command| + 0.3 m/s;
float sidewaysBreakaway(float steerCommand) { return std::abs(steerCommand) + 0.3f; }
// - the same drive: below the speed limit every wheel's motor torque builds up as the
//   controller builds it, 0.9 of the last step's plus the engine's torque, here the torque
//   of first gear (where the controlled cars spend 98 % of the frames) at the revs of the
//   limit (efficiency band 5); at or over the limit the engine is cut and the wheels are
//   braked with the controller's 2000 N*m.
const float kEngineTorque = game::CarSetting{}.gears[1] * game::CarSetting{}.carPower * 0.85f;
constexpr float kLimitBrake = 2000;
// - the same push down, 5000 N for every wheel off the ground unless the car falls faster
//   than 10 m/s, that holds the controlled cars down over the ramps and bumps.
constexpr float kAirbornePush = 5000;
constexpr float kAirbornePushFallLimit = 10;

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

// The share of `cars` whose bodies sleep.
float asleep(const std::vector<GameObject*>& cars) {
    int n = 0;
    for (const GameObject* c : cars) n += c->getComponent<RigidBody>()->isSleeping() ? 1 : 0;
    return float(n) / float(cars.size());
}

float meanSpeed(const std::vector<GameObject*>& cars) {
    float sum = 0;
    for (const GameObject* c : cars) sum += glm::length(c->getComponent<RigidBody>()->velocity());
    return sum / float(cars.size());
}

// What the controller sets up at its start step, done once by hand for the reference,
// with `torque` on every wheel and `brake` held. Returns the wheels, the front ones first.
std::vector<WheelCollider*> bareWheels(GameObject& car, float radius, float torque = 0, float brake = 0) {
    std::vector<WheelCollider*> wheels;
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
        fwd.asymptoteValue = 5000, fwd.extremumSlip = 2, fwd.asymptoteSlip = 20, fwd.stiffness = kStiffness;
        c.setForwardFriction(fwd);
        WheelFrictionCurve side = c.sidewaysFriction();
        side.asymptoteValue = 7500, side.asymptoteSlip = 2, side.stiffness = kStiffness;
        side.extremumSlip = sidewaysBreakaway(0);
        c.setSidewaysFriction(side);
        c.setMotorTorque(torque);
        c.setBrakeTorque(brake);
        wheels.push_back(&c);
    }
    return wheels;
}

void BM_FixedTorqueCars(benchmark::State& state) {
    Scene100 s;
    const float radius = content::CarModel::dimensions(content::CarBody::Sedan).wheelRadius;
    std::vector<std::vector<WheelCollider*>> wheels;
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = content::CarModel::build(s.world.scene(), content::CarDesign{.withDriver = false});
        car.transform().setPosition(s.slot(i) + Vec3(0, 1, 0));
        bodies.push_back(car.getComponent<RigidBody>());
        bodies.back()->setDrag(kDrag);
        bodies.back()->setCenterOfMass(kCentreOfMass);
        wheels.push_back(bareWheels(car, radius));
        s.cars.push_back(&car);
    }
    int frame = 0;
    auto drive = [&] {
        for (int i = 0; i < kCars; ++i) {
            RigidBody& body = *bodies[size_t(i)];
            const Vec3 velocity = body.velocity();
            const float command = bench_vehicles::weave(frame, i);
            const bool limited = glm::length(velocity) * game::VehicleControl::kSpeedFactor >= kSpeedLimit;
            int index = 0;
            for (WheelCollider* c : wheels[size_t(i)]) {
                if (index++ < 2) c->setSteerAngle(command * kLock);
                c->setMotorTorque(limited ? 0 : c->motorTorque() * 0.9f + kEngineTorque);
                c->setBrakeTorque(limited ? kLimitBrake : 0);
                WheelFrictionCurve side = c->sidewaysFriction();
                side.extremumSlip = sidewaysBreakaway(command);
                c->setSidewaysFriction(side);
                if (!c->isGrounded() && velocity.y > -kAirbornePushFallLimit) body.addForce(Vec3(0, -kAirbornePush, 0));
            }
        }
        ++frame;
    };
    bench_vehicles::runFrames(state, kWarmUpFrames, [&] {
        drive();
        s.run(1);
    });
    state.counters["v"] = meanSpeed(s.cars);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_FixedTorqueCars)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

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
BENCHMARK(BM_VehicleControlCars)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);
BENCH_COMPARE(BM_VehicleControlCars, BM_FixedTorqueCars, 1.25);

// The brake torque the controller holds on every wheel of a car with the throttle
// released (its engine brake).
constexpr float kParkedBrake = 1000;
// Both kinds of parked cars settle and their bodies sleep within about 180 frames, and the
// controller's grip easing has let go of the tyres by about frame 480: the measured frames
// are those of cars at rest, as a car parked in the city spends nearly all its time (the
// counter "asleep", the share of sleeping bodies at the end, says so).
constexpr int kParkedWarmUpFrames = 600;

void BM_BareParkedCars(benchmark::State& state) {
    Scene100 s;
    const float radius = content::CarModel::dimensions(content::CarBody::Sedan).wheelRadius;
    for (int i = 0; i < kCars; ++i) {
        GameObject& car = content::CarModel::build(s.world.scene(), content::CarDesign{.withDriver = false});
        car.transform().setPosition(s.slot(i) + Vec3(0, 1, 0));
        car.getComponent<RigidBody>()->setCenterOfMass(kCentreOfMass);
        bareWheels(car, radius, 0, kParkedBrake);
        s.cars.push_back(&car);
    }
    s.run(kParkedWarmUpFrames);
    for (auto _ : state) s.run(1);
    state.counters["asleep"] = asleep(s.cars);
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
        s.cars.push_back(&car);
    }
    s.run(kParkedWarmUpFrames);
    for (auto _ : state) s.run(1);
    state.counters["asleep"] = asleep(s.cars);
    state.SetItemsProcessed(state.iterations() * kCars);
}
BENCHMARK(BM_ParkedCars)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_ParkedCars, BM_BareParkedCars, 1.5);

}  // namespace
