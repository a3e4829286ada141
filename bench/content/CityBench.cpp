#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include "bench/Compare.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityMap.h"
#include "content/city/CityMapPicture.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "content/city/TrafficGraph.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

using namespace content;

namespace {

std::shared_ptr<const CityLayout> demoLayout() {
    CityError error;
    auto data = CityParser::parse(defaultCityText(), kDefaultCityName, error);
    auto layout = CityLayout::generate(*data, error);
    return std::make_shared<const CityLayout>(std::move(*layout));
}

// The city's traffic graph on bare junction and lamp-post objects, as a scene made by hand
// would hold it too: one object per way point, path and junction, as in the city.
void addTrafficGraph(engine::Scene& scene, const std::shared_ptr<const CityLayout>& layout) {
    engine::GameObject& root = scene.createObject("City");
    auto& map = root.addComponent<CityMap>();
    map.layout = layout;
    for (const Junction& j : layout->junctions) {
        engine::GameObject& o = scene.createObject("Junction", &root.transform());
        o.transform().setPosition(j.centre);
        map.junctions.emplace_back(o);
    }
    for (const LampPost& lp : layout->lampPosts) {
        engine::GameObject& post = scene.createObject("LampPost", &root.transform());
        map.lampPosts.emplace_back(post);
        if (lp.way >= 0)
            for (const char* lamp : {"RedLight", "YellowLight", "GreenLight"}) scene.createObject(lamp, &post.transform());
    }
    TrafficGraph::build(scene, root.transform(), *layout, map);
}

// Heap bytes in use by this process.
double heapBytes() { return double(mallinfo2().uordblks); }

// Reading the file and laying out the city, without any scene objects.
void BM_CityLayout(benchmark::State& state) {
    for (auto _ : state) {
        CityError error;
        auto data = CityParser::parse(defaultCityText(), kDefaultCityName, error);
        auto layout = CityLayout::generate(*data, error);
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_CityLayout)->Unit(benchmark::kMillisecond);

// The map plane's picture of the demo city, drawn from its layout (budget: 100 ms).
void BM_CityMapPicture(benchmark::State& state) {
    const auto layout = demoLayout();
    for (auto _ : state) {
        engine::Image picture = CityMapPicture::draw(*layout);
        benchmark::DoNotOptimize(picture.rgba.data());
    }
    state.counters["pixels"] = double(CityMapPicture::kPixels) * CityMapPicture::kPixels;
}
BENCHMARK(BM_CityMapPicture)->Unit(benchmark::kMillisecond);

// The whole city scene: merged meshes, mesh colliders, navigation sources, lamp posts, the
// parked vehicles and the people, in a world with physics. Reports the memory the loaded
// scene holds (heap in use while it is loaded, engine-side data only: GPU copies are not
// made without a renderer).
void BM_CitySceneBuild(benchmark::State& state) {
    const auto layout = demoLayout();
    double grown = 0;
    for (auto _ : state) {
        engine::World world;
        world.addSystem<engine::PhysicsSystem>();
        const double before = heapBytes();
        CityBuilder::build(world.scene(), layout);
        world.system<engine::PhysicsSystem>()->syncTransforms();
        grown = heapBytes() - before;
        state.counters["objects"] = double(world.scene().objectCount());
    }
    state.counters["sceneMB"] = grown / (1024.0 * 1024.0);
}
BENCHMARK(BM_CitySceneBuild)->Unit(benchmark::kMillisecond);

// The reference: the same ground patches and buildings as one object each, with a box
// mesh and a box collider of their own (what a scene made by hand would hold), and the
// same people, parked vehicles and traffic graph. The city merges the static pieces into
// a few meshes and mesh colliders instead, and adds markings, trees and lamp posts.
void BM_CityOneObjectPerPiece(benchmark::State& state) {
    const auto layout = demoLayout();
    auto material = engine::Material::create("Lit");
    for (auto _ : state) {
        engine::World world;
        world.addSystem<engine::PhysicsSystem>();
        engine::Scene& scene = world.scene();
        scene.build([&] {
            auto piece = [&](const engine::Vec3& centre, const engine::Vec3& size) {
                engine::GameObject& o = scene.createObject("Piece");
                o.transform().setPosition(centre);
                auto& r = o.addComponent<engine::MeshRenderer>();
                r.setMesh(engine::Mesh::box(size));
                r.setSharedMaterial(material);
                o.addComponent<engine::BoxCollider>().setSize(size);
            };
            for (const GroundPatch& p : layout->ground)
                piece(p.rect.centre(p.top - 0.5f), {p.rect.width(), 1, p.rect.depth()});
            for (const Building& b : layout->buildings) piece(b.base + engine::Vec3(0, b.size.y * 0.5f, 0), b.size);
            ModelTemplates::buildBare(scene, ModelTemplates::kPlayer);
            ModelTemplates::buildBare(scene, ModelTemplates::kCompanion);
            for (const ParkedVehicle& v : layout->parked) {
                engine::GameObject& o = ModelTemplates::buildBare(
                    scene, v.kind == ParkedKind::Bike ? std::string(ModelTemplates::kMotorbike)
                                                      : ModelTemplates::carTemplateName(CarBody(v.bodyShape)));
                o.transform().setPosition(v.position);
            }
            addTrafficGraph(scene, layout);
        });
        world.system<engine::PhysicsSystem>()->syncTransforms();
        benchmark::DoNotOptimize(scene.objectCount());
    }
}
BENCHMARK(BM_CityOneObjectPerPiece)->Unit(benchmark::kMillisecond);
// Most of the city's extra time is the bounding-volume trees of its merged mesh colliders
// (which make every ray and wheel query cheap later); boxes need none. Its markings, trees
// and lamp posts add some 600 objects the reference does not have.
BENCH_COMPARE(BM_CitySceneBuild, BM_CityOneObjectPerPiece, 3.5);

}  // namespace
