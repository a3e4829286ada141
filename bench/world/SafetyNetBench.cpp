#include <benchmark/benchmark.h>

#include <memory>

#include "bench/Compare.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/SafetyNet.h"

namespace {

constexpr int kFrames = 60;  // one second of frames per iteration

// The demo city with physics, its people and parked vehicles standing, with or without
// the safety net watching them.
void cityFrames(benchmark::State& state, bool withNet) {
    engine::Log::setEcho(false);
    content::CityError error;
    auto data = content::CityParser::parse(content::defaultCityText(), content::kDefaultCityName, error);
    auto layout = std::make_shared<const content::CityLayout>(std::move(*content::CityLayout::generate(*data, error)));
    engine::World world;
    world.addSystem<engine::PhysicsSystem>();
    world.scene().build([&] {
        content::CityBuilder::build(world.scene(), layout);
        if (withNet) game::SafetyNet::addTo(world.scene());
    });
    for (int i = 0; i < kFrames; ++i) world.tick(1.0f / 60.0f);  // settled, the net's world measured
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i) world.tick(1.0f / 60.0f);
    state.counters["objects"] = double(world.scene().objectCount());
}

void BM_CityFramesWithSafetyNet(benchmark::State& state) { cityFrames(state, true); }
BENCHMARK(BM_CityFramesWithSafetyNet)->Unit(benchmark::kMillisecond);

// The reference: the same frames with nothing watching.
void BM_CityFrames(benchmark::State& state) { cityFrames(state, false); }
BENCHMARK(BM_CityFrames)->Unit(benchmark::kMillisecond);
// The net checks some fifty moving bodies each frame and lists the scene's bodies every
// 2 s: a few per cent of a frame of the standing city.
BENCH_COMPARE(BM_CityFramesWithSafetyNet, BM_CityFrames, 1.1);

}  // namespace
