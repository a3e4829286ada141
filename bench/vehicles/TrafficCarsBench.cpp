// 100 traffic cars driving the demo city's lanes under the traffic driver (six probes
// each, the route, lights and lane offsets, writing the commands that their controllers
// then drive), against the same 100 cars under the same controllers on fixed commands
// that a script writes, in the same city and run. Each iteration is one frame of 1/60 s
// with physics; the ratio is what the driver adds to simulated, controlled cars.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/Compare.h"
#include "bench/vehicles/Frames.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "engine/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/TrafficWatch.h"

namespace {

constexpr int kCars = 100;
constexpr int kWarmUpFrames = 120;
constexpr float kFrame = 1.0f / 60;

// The demo city with physics and its scene manager, the player far out of every car's way.
struct TrafficCity {
    engine::World world;
    std::vector<game::AIVehicle*> cars;

    TrafficCity() {
        engine::Log::setEcho(false);
        engine::EngineSystemsOptions o;
        o.render.mode = engine::RenderMode::None;
        o.audio.openDevice = false;
        engine::installEngineSystems(world, o);
        content::CityError error;
        auto data = content::CityParser::parse(content::defaultCityText(), content::kDefaultCityName, error);
        auto layout =
            std::make_shared<const content::CityLayout>(std::move(*content::CityLayout::generate(*data, error)));
        world.scene().build([&] {
            content::CityBuilder::build(world.scene(), layout);
            engine::GameObject& cameras = world.scene().createObject("Main Camera");
            auto& manager = world.scene().createObject("AIController").addComponent<game::AIContoller>();
            manager.playerCamera = cameras.addComponent<game::PlayerCamera>();
            manager.vehicleCamera = cameras.addComponent<game::VehicleCamera>();
            manager.showStatus = false;
        });
        game::AIContoller::manager->player->setPosition({0, 200, 0});
        cars = game::TrafficWatch::placeCars(world.scene(), kCars);
    }
    ~TrafficCity() {
        game::AIContoller::manager = nullptr;
        engine::Log::setEcho(true);
    }
    float meanSpeed() const {
        float sum = 0;
        for (const game::AIVehicle* c : cars) sum += glm::length(c->gameObject().getComponent<engine::RigidBody>()->velocity());
        return sum / float(cars.size());
    }
};

void BM_TrafficCars(benchmark::State& state) {
    TrafficCity city;
    for (int i = 0; i < kWarmUpFrames; ++i) city.world.tick(kFrame);
    for (auto _ : state) city.world.tick(kFrame);
    state.counters["cars"] = double(city.cars.size());
    state.counters["v"] = city.meanSpeed();
    state.SetItemsProcessed(state.iterations() * int64_t(city.cars.size()));
}
BENCHMARK(BM_TrafficCars)->Unit(benchmark::kMillisecond);

// The reference: the drivers off, their commands written by a script: the cruising
// throttle with a slow weave, shifted in phase from car to car.
void BM_CommandedCars(benchmark::State& state) {
    TrafficCity city;
    for (game::AIVehicle* c : city.cars) c->setEnabled(false);
    int frame = 0;
    auto command = [&] {
        for (size_t i = 0; i < city.cars.size(); ++i) {
            const float t = float(frame) * kFrame + float(i) * 0.37f;
            city.cars[i]->AIAccel = city.cars[i]->forwardSpeed / 50;
            city.cars[i]->AISteer = 0.3f * std::sin(t * 0.5f);
            city.cars[i]->AIBrake = false;
        }
        ++frame;
    };
    bench_vehicles::runFrames(state, kWarmUpFrames, [&] {
        command();
        city.world.tick(kFrame);
    });
    state.counters["cars"] = double(city.cars.size());
    state.counters["v"] = city.meanSpeed();
    state.SetItemsProcessed(state.iterations() * int64_t(city.cars.size()));
}
BENCHMARK(BM_CommandedCars)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_TrafficCars, BM_CommandedCars, 1.3);

}  // namespace
