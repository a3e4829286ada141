#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Compare.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "tests/engine/navigation/GridCity.h"

using namespace engine;

namespace {

constexpr int kAgents = 100;
constexpr float kFrame = 1.0f / 60.0f;

const testing_support::GridCity kCity;

Vec3 crossing(int i, int j) { return kCity.crossing(i, j); }

// The frame step of 100 agents walking the streets of a 1 km city, each far from its
// destination and given a new one on arrival.
void BM_NavAgents(benchmark::State& state) {
    World world;
    auto& nav = world.addSystem<NavigationSystem>();
    nav.build(kCity.geometry());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < kAgents; ++i) {
        GameObject& o = world.scene().createObject("pedestrian");
        o.transform().setPosition(crossing(i % 10 * 2, i / 10 * 2));
        agents.push_back(&o.addComponent<NavMeshAgent>());
        agents.back()->setDestination(crossing(i % 10 * 2 + 7, i / 10 * 2 + 5));
    }
    world.tick(kFrame);
    int next = 0;
    for (auto _ : state) {
        world.tick(kFrame);
        for (NavMeshAgent* a : agents)
            if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance + 0.5f)
                a->setDestination(crossing(next, next * 7 + 3)), ++next;
        benchmark::ClobberMemory();
    }
    state.counters["perAgent"] =
        benchmark::Counter(double(state.iterations()) * kAgents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NavAgents)->Unit(benchmark::kMicrosecond);

// The reference: 100 objects moving in straight lines at walking speed in the same frame.
struct StraightMover : Component {
    Vec3 target{0};
    float speed = 3.5f;
    void update() override {
        Transform& t = transform();
        t.setPosition(math::moveTowards(t.position(), target, speed * time().deltaTime()));
        if (t.position() == target) target = Vec3(kCity.size, 0, kCity.size) - target;
    }
};

void BM_StraightMovers(benchmark::State& state) {
    World world;
    for (int i = 0; i < kAgents; ++i) {
        GameObject& o = world.scene().createObject("mover");
        o.transform().setPosition(crossing(i % 10 * 2, i / 10 * 2));
        o.addComponent<StraightMover>().target = crossing(i % 10 * 2 + 7, i / 10 * 2 + 5);
    }
    world.tick(kFrame);
    for (auto _ : state) {
        world.tick(kFrame);
        benchmark::ClobberMemory();
    }
    state.counters["perAgent"] =
        benchmark::Counter(double(state.iterations()) * kAgents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StraightMovers)->Unit(benchmark::kMicrosecond);
// Avoidance, corridor upkeep and steering cost far more than a straight move; the limit
// only catches a step that has become grossly slower.
BENCH_COMPARE(BM_NavAgents, BM_StraightMovers, 400);

// Nearest mesh points of candidates drawn 200 m round a street, searched 200 m wide (the
// pedestrians' spawner), against the same number of points searched 2 m round points
// just above the streets (an agent's placement).
void sampleAround(benchmark::State& state, float spread, float reach) {
    static NavMesh mesh;
    if (mesh.empty()) mesh.build(kCity.geometry());
    Random random(5);
    std::vector<Vec3> points;
    for (int i = 0; i < 64; ++i) {
        const Vec3 p = Vec3(500, 0, 500) + random.insideUnitSphere() * spread;
        points.push_back(spread > 0 ? p : kCity.crossing(i, i * 3) + Vec3(0, 0.5f, 0));
    }
    int found = 0;
    for (auto _ : state)
        for (const Vec3& p : points) found += mesh.samplePosition(p, reach).found;
    benchmark::DoNotOptimize(found);
    state.counters["perSample"] =
        benchmark::Counter(double(state.iterations()) * double(points.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_NavSampleWide(benchmark::State& state) { sampleAround(state, 200, 200); }
BENCHMARK(BM_NavSampleWide)->Unit(benchmark::kMicrosecond);
void BM_NavSampleNear(benchmark::State& state) { sampleAround(state, 0, 2); }
BENCHMARK(BM_NavSampleNear)->Unit(benchmark::kMicrosecond);
// A wide search looks in small boxes first and measures only the polygons that may be
// nearest: about 150 near searches, where searching the whole 400 m box costs over 1000.
BENCH_COMPARE(BM_NavSampleWide, BM_NavSampleNear, 300);

// Building the 1 km city's mesh, on every core and on one.
void BM_BuildCityMesh(benchmark::State& state) {
    const NavMeshGeometry g = kCity.geometry();
    NavMeshBuildSettings settings;
    settings.buildThreads = int(state.range(0));
    for (auto _ : state) {
        NavMesh mesh;
        benchmark::DoNotOptimize(mesh.build(g, settings).polygons);
    }
}
BENCHMARK(BM_BuildCityMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
