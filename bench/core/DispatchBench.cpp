/*
 * Times one update() on each of 10,000 components, through a plain loop over stored pointers and
 * through the scene's broadcast, so that their ratio shows what the dispatch adds.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/Compare.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

constexpr int kComponents = 10000;

struct Ticker : Component {
    float value = 0;
    void update() override { value += 1.0f; }
};

// The reference: the same objects called through a plain loop of virtual calls.
void BM_PlainVirtualLoop(benchmark::State& state) {
    World world;
    std::vector<Component*> list;
    for (int i = 0; i < kComponents; ++i)
        list.push_back(&world.scene().createObject("t").addComponent<Ticker>());
    // Runs before timing, so that whatever the world does in its first frame stays out of the
    // measurement.
    world.tick(0.0f);
    for (auto _ : state) {
        for (Component* c : list) c->update();
        // Forces the new values out to memory, so the additions can't be merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainVirtualLoop);

// The scene's frame-hook dispatch over the same components.
void BM_HookDispatch(benchmark::State& state) {
    World world;
    for (int i = 0; i < kComponents; ++i) world.scene().createObject("t").addComponent<Ticker>();
    world.tick(0.0f);
    for (auto _ : state) {
        // The lambda makes the same virtual call as the reference loop; only the route to it
        // differs.
        world.scene().broadcast(Hook::Update, [](Component& c) { c.update(); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_HookDispatch);
BENCH_COMPARE(BM_HookDispatch, BM_PlainVirtualLoop, 1.5);

}  // namespace
