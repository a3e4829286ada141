#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Compare.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"

using namespace engine;

namespace {

constexpr int kRenderers = 10000;

// A city-sized spread of boxes and a street-level camera that sees part of them.
struct CityOfBoxes {
    World world;
    std::vector<MeshRenderer*> renderers;
    Camera* camera = nullptr;

    CityOfBoxes() {
        Random rnd(7);
        auto mesh = Mesh::box(Vec3(1));
        for (int i = 0; i < kRenderers; ++i) {
            GameObject& go = world.scene().createObject("b");
            go.transform().setPosition({rnd.range(-500.0f, 500.0f), rnd.range(0.0f, 20.0f), rnd.range(-500.0f, 500.0f)});
            go.transform().setLocalScale(Vec3(rnd.range(1.0f, 8.0f)));
            auto& r = go.addComponent<MeshRenderer>();
            r.setMesh(mesh);
            renderers.push_back(&r);
        }
        GameObject& cam = world.scene().createObject("cam");
        cam.transform().setPosition({0, 2, -100});
        camera = &cam.addComponent<Camera>();
        world.tick(0);
    }
};

// The reference: the same boxes in a plain array and the textbook plane-box test (the
// corner furthest along each plane's normal), six planes, stopping at the first miss.
void BM_PlainPlaneBoxLoop(benchmark::State& state) {
    CityOfBoxes city;
    std::vector<Aabb> boxes;
    for (MeshRenderer* r : city.renderers) boxes.push_back(r->bounds());
    std::vector<uint8_t> visible(boxes.size());
    const Frustum f = city.camera->frustum();
    for (auto _ : state) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Aabb& b = boxes[i];
            bool inside = true;
            for (const Vec4& p : f.planes) {
                const Vec3 far(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
                if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) {
                    inside = false;
                    break;
                }
            }
            visible[i] = inside;
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_PlainPlaneBoxLoop);

// The engine's pass over the live renderers: pose checks, layer masks, the camera's
// frustum and the visibility flags that isVisible() reads.
void BM_VisibilityPass(benchmark::State& state) {
    CityOfBoxes city;
    RenderRegistry& reg = RenderRegistry::of(city.world.scene());
    uint64_t frame = 1;
    for (auto _ : state) {
        reg.updateVisibility(++frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_VisibilityPass);
BENCH_COMPARE(BM_VisibilityPass, BM_PlainPlaneBoxLoop, 1.0);

// The same pass when a tenth of the renderers move every frame (traffic).
void BM_VisibilityPassWithMovers(benchmark::State& state) {
    CityOfBoxes city;
    RenderRegistry& reg = RenderRegistry::of(city.world.scene());
    uint64_t frame = 1;
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        for (size_t i = 0; i < city.renderers.size(); i += 10) {
            Transform& tr = city.renderers[i]->transform();
            tr.setPosition(tr.position() + Vec3(t * 0.01f, 0, 0));
        }
        reg.updateVisibility(++frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_VisibilityPassWithMovers);

}  // namespace
