// 100 motorbikes on the track: under the bike controller, driven by scripted traffic
// commands, against the same bikes' bodies and wheel colliders on fixed torques, steered
// by the same weave, in the same run. Each iteration is one frame of one physics step
// with every engine service running, so the ratio is what the controller's own logic
// (commands, gearbox, grip, boost, lean and upright hold, wheel models, particles and
// sounds) adds to the cost of the simulated bikes.
//
// And the skid marks of 40 sliding wheels: one physics step of their feeders and the
// builder's mesh rebuild, measured against a step of the 100 controlled cars.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/Compare.h"
#include "bench/vehicles/Frames.h"
#include "bench/vehicles/Weave.h"
#include "content/city/TrackBuilder.h"
#include "content/models/BikeModel.h"
#include "engine/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelHit.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeTemplates.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"

using namespace engine;

namespace {

constexpr int kBikes = 100;
constexpr float kSpacing = 24;  // m between bikes of the 10 x 10 grid
constexpr float kDrag = 0.3f;   // 1/s on every bike, so the fixed torques reach a top speed
// N*m on each wheel of the reference bikes: they roll about as fast as the controlled ones
// (the counter "v", m/s), so both sets cost the world alike.
constexpr float kTorque = 300;
constexpr float kLock = 30;     // degrees, the controlled bikes' front wheel lock
constexpr int kWarmUpFrames = 150;
constexpr float kSpeedLimit = 30;  // the controlled bikes' top speed, above their throttle's
// The controlled bikes' throttle: it asks for a wheel speed of about speed 23 (8.6 m/s),
// which they ride at, as the reference bikes roll on their fixed torque.
constexpr float kThrottle = 0.05f;

struct Scene100 {
    World world;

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

    Vec3 slot(int i) const { return {(float(i % 10) - 4.5f) * kSpacing, 0, (float(i / 10) - 4.5f) * kSpacing}; }
    GameObject& bike(int i) {
        content::BikeDesign design;
        design.withRider = false;
        GameObject& b = content::BikeModel::build(world.scene(), design);
        b.transform().setPosition(slot(i));
        b.getComponent<RigidBody>()->setDrag(kDrag);
        return b;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(Time::kFixedDeltaTime);
    }
};

// What the controller sets up at its start step and holds every step, done once by hand.
// Returns the front wheel.
WheelCollider* bareWheels(GameObject& bike) {
    WheelCollider* front = nullptr;
    auto& rb = *bike.getComponent<RigidBody>();
    rb.setKinematic(false);
    rb.setConstraints(RigidbodyConstraints::FreezeRotationZ);
    rb.setCenterOfMass({0, 0.45f, 0});
    rb.setAngularDrag(10);
    for (const char* name : {"Body/AxleFront/WheelFront", "Body/AxleBack/WheelBack"}) {
        Transform* model = bike.transform().find(name);
        GameObject& o = bike.scene().createObject(model->gameObject().name() + "WheelCollider", &bike.transform());
        o.transform().setPositionAndRotation(model->position(), bike.transform().rotation());
        o.transform().setLocalPosition({0, o.transform().localPosition().y, o.transform().localPosition().z});
        auto& c = o.addComponent<WheelCollider>();
        c.setSuspensionDistance(0.2f);
        c.setSuspensionSpring({35000, 4000, c.suspensionSpring().targetPosition});
        c.setRadius(0.3f);
        c.setMass(game::BikeTemplates::kWheelMass);
        WheelFrictionCurve fwd = c.forwardFriction();
        fwd.asymptoteValue = 0.5f, fwd.extremumSlip = 0.4f, fwd.asymptoteSlip = 0.8f;
        c.setForwardFriction(fwd);
        WheelFrictionCurve side = c.sidewaysFriction();
        side.asymptoteValue = 0.75f, side.extremumSlip = 0.2f, side.asymptoteSlip = 0.5f;
        c.setSidewaysFriction(side);
        if (model->gameObject().name() == "WheelFront") front = &c;
        c.setMotorTorque(kTorque);
    }
    return front;
}

float meanSpeed(const std::vector<GameObject*>& bikes) {
    float sum = 0;
    for (const GameObject* b : bikes) sum += glm::length(b->getComponent<RigidBody>()->velocity());
    return sum / float(bikes.size());
}

void BM_FixedTorqueBikes(benchmark::State& state) {
    Scene100 s;
    std::vector<GameObject*> bikes;
    std::vector<WheelCollider*> fronts;
    for (int i = 0; i < kBikes; ++i) {
        bikes.push_back(&s.bike(i));
        fronts.push_back(bareWheels(*bikes.back()));
    }
    int frame = 0;
    auto steer = [&] {
        for (int i = 0; i < kBikes; ++i) fronts[size_t(i)]->setSteerAngle(bench_vehicles::weave(frame, i) * kLock);
        ++frame;
    };
    bench_vehicles::runFrames(state, kWarmUpFrames, [&] {
        steer();
        s.run(1);
    });
    state.counters["v"] = meanSpeed(bikes);
    state.SetItemsProcessed(state.iterations() * kBikes);
}
BENCHMARK(BM_FixedTorqueBikes)->Unit(benchmark::kMillisecond);

void BM_BikeControlBikes(benchmark::State& state) {
    Scene100 s;
    std::vector<game::AIVehicle*> drivers;
    std::vector<GameObject*> bikes;
    for (int i = 0; i < kBikes; ++i) {
        GameObject& b = s.bike(i);
        bikes.push_back(&b);
        game::BikeControl& bc = game::BikeTemplates::equip(b, game::VehicleStatus::AI);
        bc.bikeSetting.LimitForwardSpeed = kSpeedLimit;
        bc.bikeSetting.maxSteerAngle = kLock;
        drivers.push_back(b.getComponent<game::AIVehicle>());
        drivers.back()->setEnabled(false);  // the commands below stand in for the traffic driver
    }
    // The scripted commands: throttle and the weave.
    int frame = 0;
    auto command = [&] {
        for (int i = 0; i < kBikes; ++i) {
            drivers[size_t(i)]->AIAccel = kThrottle;
            drivers[size_t(i)]->AISteer = bench_vehicles::weave(frame, i);
        }
        ++frame;
    };
    bench_vehicles::runFrames(state, kWarmUpFrames, [&] {
        command();
        s.run(1);
    });
    state.counters["v"] = meanSpeed(bikes);
    state.SetItemsProcessed(state.iterations() * kBikes);
}
BENCHMARK(BM_BikeControlBikes)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_BikeControlBikes, BM_FixedTorqueBikes, 1.25);

// 40 wheels sliding in circles: each step every feeder lays a mark and the builder
// rebuilds its mesh of up to 1024 quads, as after a frame of a busy crossing.
void BM_SkidmarksUpdate(benchmark::State& state) {
    constexpr int kWheels = 40;
    Scene100 s;
    game::Skidmarks& marks = game::Skidmarks::addTo(s.world.scene());
    std::vector<game::WheelSkidmarks*> feeders;
    for (int i = 0; i < kWheels; ++i) {
        GameObject& vehicle = s.world.scene().createObject("Vehicle");
        vehicle.transform().setPosition(s.slot(i) + Vec3(0, 3, 0));
        auto& rb = vehicle.addComponent<RigidBody>();
        rb.setUseGravity(false);
        rb.setKinematic(true);
        GameObject& wheel = s.world.scene().createObject("Wheel", &vehicle.transform());
        wheel.addComponent<WheelCollider>();
        feeders.push_back(&wheel.addComponent<game::WheelSkidmarks>());
    }
    s.run(2);  // starts: the feeders find the builder
    int step = 0;
    auto slide = [&] {
        for (int i = 0; i < kWheels; ++i) {
            const float a = float(step) * 0.05f + float(i);
            WheelHit hit;
            hit.point = s.slot(i) + Vec3(std::cos(a), 0, std::sin(a)) * 6.0f;
            hit.normal = {0, 1, 0};
            hit.sidewaysSlip = 1.2f;
            feeders[size_t(i)]->feed(hit);
        }
        marks.lateUpdate();
        ++step;
    };
    for (int i = 0; i < 60; ++i) slide();  // the ring full, as in play
    for (auto _ : state) slide();
    state.SetItemsProcessed(state.iterations() * kWheels);
}
BENCHMARK(BM_SkidmarksUpdate)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_SkidmarksUpdate, BM_VehicleControlCars, 0.05);

}  // namespace
