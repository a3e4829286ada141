#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Compare.h"
#include "content/city/CityScenes.h"
#include "engine/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/player/ThirdPersonCharacter.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GameSetup.h"
#include "game/traffic/AICharacterControl.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/CountedMark.h"
#include "game/traffic/CreateAI.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/Node.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;       // s: one physics step per frame
constexpr int kPopulation = 100;     // cars, and pedestrians
constexpr float kReach = 280;        // m round the player where they are put
constexpr float kCarSpacing = 16;    // m between the way points cars start on (the spawner's clearance is 15)
constexpr int kSpawnerWindow = 200;  // frames the spawner is timed over: two of its searches (one every 2 s)

// The demo city as the game sets it up, without a window, sound device or drawing.
struct City {
    World world;
    game::AIContoller* manager = nullptr;
    game::CreateAI* spawner = nullptr;

    City() {
        Log::setEcho(false);
        EngineSystemsOptions systems;
        systems.audio.openDevice = false;
        installEngineSystems(world, systems);
        content::CityScenesOptions options;
        options.afterBuild = game::GameSetup::install(world);
        std::string error;
        if (!content::registerScenes(world, options, error) || !world.loadScene(content::kCitySceneName))
            throw std::runtime_error("no city: " + error);
        manager = game::AIContoller::manager.get();
        spawner = world.scene().findObjectOfType<game::CreateAI>();
    }
    ~City() { game::AIContoller::manager = nullptr; }
};

// 100 traffic cars on way points and 100 pedestrians on the walkable ground within 280 m
// of the player, all counted; culling set beyond them so that they stay alive.
void populate(City& c) {
    c.manager->maxVehicles = c.manager->maxHumans = kPopulation;
    const Vec3 player = c.manager->player->position();
    std::vector<Vec3> used;
    for (game::Node* node : c.world.scene().findObjectsOfType<game::Node>()) {
        if (c.manager->currentVehicles >= kPopulation) break;
        const Vec3 at = node->transform().position();
        if (glm::distance(at, player) > kReach || !node->nextNode) continue;
        bool clear = true;
        for (const Vec3& u : used) clear = clear && glm::distance(u, at) > kCarSpacing;
        if (!clear) continue;
        used.push_back(at);
        c.spawner->InstantiateVehicle(*node);
    }
    const NavigationSystem& nav = *c.world.system<NavigationSystem>();
    Random random(7);
    for (int tries = 0; c.manager->currentHumans < kPopulation && tries < 10000; ++tries) {
        const Vec3 candidate = player + random.insideUnitSphere() * kReach;
        const NavMeshHit hit = nav.samplePosition(candidate, 20);
        if (!hit.found) continue;
        const TemplateRef& t = c.manager->humansPrefabs[size_t(tries) % c.manager->humansPrefabs.size()];
        c.world.scene().instantiate(*t, hit.position, math::identity()).addComponent<game::CountedMark>().human = true;
        ++c.manager->currentHumans;
    }
    for (game::DestroyGameObject* d : c.world.scene().findObjectsOfType<game::DestroyGameObject>()) d->clearDistance = 1e6f;
}

// Seconds per frame spent in the frame steps of components of type T, measured over
// `frames` frames after the run: the world leaves them out of its frames meanwhile and the
// bench calls each once a frame, so their timers run as in the game (none of them does
// anything on being switched off or on). They are looked up again every frame, as some go
// (a pedestrian run over) and some come. The physics world takes in the frame's moves
// first: otherwise the first query of the components timed would pay for everyone's.
template <class T>
double updateSeconds(City& c, int frames) {
    PhysicsSystem& physics = *c.world.system<PhysicsSystem>();
    double s = 0;
    for (int f = 0; f < frames; ++f) {
        const std::vector<T*> all = c.world.scene().findObjectsOfType<T>();
        for (T* x : all) x->setEnabled(false);
        physics.syncTransforms();
        const auto t0 = std::chrono::steady_clock::now();
        for (T* x : all) c.world.scene().invoke(*x, Hook::Update, [](Component& k) { k.update(); });
        s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        c.world.tick(kStep);
    }
    for (T* x : c.world.scene().findObjectsOfType<T>()) x->setEnabled(true);
    return s / frames;
}

// Built once per kind and kept across the benchmark's runs: building the city and its
// navigation mesh takes far longer than the steps measured.
City& city(bool populated) {
    static std::unique_ptr<City> kept[2];
    std::unique_ptr<City>& c = kept[populated ? 1 : 0];
    if (c) return *c;
    kept[populated ? 0 : 1].reset();  // one city at a time: the manager is the scene's single instance
    c = std::make_unique<City>();
    if (populated) {
        populate(*c);
    } else {
        c->spawner->createVehicles = c->spawner->createHumans = false;
    }
    for (int i = 0; i < 100; ++i) c->world.tick(kStep);  // settled: cars on their wheels, paths planned
    return *c;
}

void cityStep(benchmark::State& state, bool populated) {
    City& c = city(populated);
    double phases0[size_t(Phase::Count)];
    for (size_t p = 0; p < size_t(Phase::Count); ++p) phases0[p] = c.world.phaseSeconds(Phase(p));
    for (auto _ : state) c.world.tick(kStep);
    const double steps = double(state.iterations());
    auto share = [&](Phase p) { return (c.world.phaseSeconds(p) - phases0[size_t(p)]) / steps * 1e3; };
    state.counters["physics_ms"] = share(Phase::Physics);
    state.counters["frame_ms"] = share(Phase::Frame);
    state.counters["animation_ms"] = share(Phase::Animation);
    state.counters["cars"] = c.manager->currentVehicles;
    state.counters["people"] = c.manager->currentHumans;
    if (!populated) return;
    // The frame phase by component, and the traffic's raw six probes a car (their cost
    // within the drivers' share).
    state.counters["drivers_ms"] = updateSeconds<game::AIVehicle>(c, 20) * 1e3;
    state.counters["crowd_ms"] = updateSeconds<game::AICharacterControl>(c, 20) * 1e3;
    state.counters["spawner_ms"] = updateSeconds<game::CreateAI>(c, kSpawnerWindow) * 1e3;
    state.counters["culling_ms"] = updateSeconds<game::DestroyGameObject>(c, 20) * 1e3;
    PhysicsSystem& physics = *c.world.system<PhysicsSystem>();
    const std::vector<game::AIVehicle*> cars = c.world.scene().findObjectsOfType<game::AIVehicle>();
    const auto t0 = std::chrono::steady_clock::now();
    int hits = 0;
    for (const game::AIVehicle* car : cars) {
        if (!car->raycastPoint) continue;
        const Transform& o = *car->raycastPoint;
        for (const float side : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f})
            hits += physics.raycast(o.position(), glm::normalize(o.forward() + o.right() * side), 15, car->layerMask)
                        .has_value();
        hits += physics.raycast(o.position(), -o.forward(), 8, car->layerMask).has_value();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["probes_ms"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3;
}

// The demo city with 100 traffic cars and 100 pedestrians alive: physics, drivers,
// crowd, spawner and culling, no drawing, one 20 ms step per iteration.
void BM_CityPopulated(benchmark::State& state) { cityStep(state, true); }
BENCHMARK(BM_CityPopulated)->Unit(benchmark::kMillisecond)->MinTime(3);

// The reference: the same city with nobody spawned.
void BM_CityEmpty(benchmark::State& state) { cityStep(state, false); }
BENCHMARK(BM_CityEmpty)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCH_COMPARE(BM_CityPopulated, BM_CityEmpty, 10);

}  // namespace
