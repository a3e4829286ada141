#include <benchmark/benchmark.h>

#include "bench/Compare.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// `touches` touches held on the screen, each moved every frame: one frame per loop.
void routeFrames(benchmark::State& state, int touches, int framesPerLoop) {
    Log::setEcho(false);
    World world;
    world.addSystem<UiSystem>(world);
    world.newScene("bench");
    Input& input = world.input();
    for (int i = 1; i <= touches; ++i) input.postPointer(i, Vec2(float(i % 1280), float(i % 720)), true);
    world.tick(kFrame);
    float x = 0;
    for (auto _ : state) {
        for (int f = 0; f < framesPerLoop; ++f) {
            x = x > 1000 ? 0 : x + 1;
            for (int i = 1; i <= touches; ++i) input.postPointerMove(i, Vec2(x, float(i % 720)));
            world.tick(kFrame);
        }
    }
}

// Ten times the touches in one frame against ten frames: the same work when the routing
// is linear in the number of touches.
void BM_UiRoutingManyTouches(benchmark::State& state) { routeFrames(state, 20000, 1); }
void BM_UiRoutingFewTouches(benchmark::State& state) { routeFrames(state, 2000, 10); }

}  // namespace

BENCHMARK(BM_UiRoutingManyTouches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiRoutingFewTouches)->Unit(benchmark::kMillisecond);
BENCH_COMPARE(BM_UiRoutingManyTouches, BM_UiRoutingFewTouches, 1.5);
