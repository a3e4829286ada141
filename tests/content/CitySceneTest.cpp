/*
 * These tests build cities and the track into a test world and check the result by raycasts,
 * navigation queries and object lookups. Most use one small city: its text becomes a layout,
 * CityBuilder turns that into objects, and syncing the physics transforms prepares the scene for
 * rays. What is found in the scene is then compared with the layout it came from. The last three
 * tests go through registerScenes, covering loading by name, a city file that cannot be opened,
 * and templates the game added beforehand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityMap.h"
#include "content/city/CityParser.h"
#include "content/city/CityScenes.h"
#include "content/city/DefaultCity.h"
#include "content/city/TrackBuilder.h"
#include "content/models/ContentLayers.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/fixtures/TestWorld.h"

using namespace content;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

// Two by two blocks: buildings, a park, a lake and the square, a three-way junction in
// the middle and a parking strip.
const char* kSmallCity =
    "grid 2 2\n"
    "block 60\n"
    "street ns 0 two-way 1\n"
    "street ns 2 two-way 1\n"
    "street ew 0 two-way 1\n"
    "street ew 2 two-way 1\n"
    "street ns 1 two-way 1 from 0 to 1\n"
    "street ew 1 two-way 1 parking\n"
    "park 0 1 0 1\n"
    "water 1 1 1 1 4\n"
    "square 1 0 1 0\n"
    "start 1 0\n"
    "buildings 6 20 2\n"
    "colours 808080 a0a080\n"
    "parked 2 1\n";

// The layout is moved into a shared const object because the builder's CityMap keeps the same
// pointer, which CityMapHoldsTheObjectsOfTheLayout checks.
std::shared_ptr<const CityLayout> layoutOf(std::string_view text) {
    CityError error;
    auto data = CityParser::parse(text, "test.txt", error);
    EXPECT_TRUE(data) << error.text();
    auto layout = CityLayout::generate(*data, error);
    EXPECT_TRUE(layout) << error.text();
    return std::make_shared<const CityLayout>(std::move(*layout));
}

// Members are initialised in the order declared: the world first, then the physics system that
// lives in it, then the layout. Moving physics above tw would use a world that does not exist yet.
struct CityWorld {
    TestWorld tw;
    engine::PhysicsSystem& physics = tw.world().addSystem<engine::PhysicsSystem>();
    std::shared_ptr<const CityLayout> layout;
    engine::GameObject* root = nullptr;

    explicit CityWorld(std::string_view text) : layout(layoutOf(text)) {
        root = &CityBuilder::build(tw.scene(), layout);
        // Rays are cast without stepping the world first, so the new objects' transforms have to
        // be passed to physics here.
        physics.syncTransforms();
    }
};

// Layer numbers become bits of a mask, so rays that use it pass through whatever stands on the
// ground and hit ground or water.
const uint32_t kGroundOnly = (1u << ContentLayers::kGround) | (1u << ContentLayers::kWater);

// Rays from half a metre inside the edge of `inner` (every 3 m along it, at each of `heights`),
// outwards, square to the edge and 45 degrees either way, must all hit the edge wall
// `wallName` within `reach` metres past the edge: there is no gap a car or a walker fits
// through, corners included.
void expectClosedEdge(engine::PhysicsSystem& physics, const GroundRect& inner, const std::string& wallName,
                      std::initializer_list<float> heights, float reach) {
    // from and to are the ends of an edge at height 0; out is the unit vector pointing away from
    // the inner area.
    struct Edge {
        Vec3 from, to, out;
    };
    const Edge edges[] = {
        {{inner.minX, 0, inner.maxZ}, {inner.maxX, 0, inner.maxZ}, {0, 0, 1}},
        {{inner.minX, 0, inner.minZ}, {inner.maxX, 0, inner.minZ}, {0, 0, -1}},
        {{inner.maxX, 0, inner.minZ}, {inner.maxX, 0, inner.maxZ}, {1, 0, 0}},
        {{inner.minX, 0, inner.minZ}, {inner.minX, 0, inner.maxZ}, {-1, 0, 0}},
    };
    // Counted so that the test cannot pass merely because the loops ran too few times.
    int probes = 0;
    for (const Edge& e : edges) {
        const Vec3 along = glm::normalize(e.to - e.from);
        const float length = glm::length(e.to - e.from);
        for (float t = 0.5f; t <= length - 0.5f; t += 3)
            for (float h : heights)
                for (float side : {-1.0f, 0.0f, 1.0f}) {
                    const Vec3 start = e.from + along * t - e.out * 0.5f + Vec3(0, h, 0);
                    const Vec3 dir = glm::normalize(e.out + along * side);
                    // A slanted ray needs more length to get equally far past the edge, so the
                    // distance is divided by the cosine of its angle. With a reach of 1 m the
                    // straight ray may run 1.5 m and one at 45 degrees about 2.12 m.
                    const float limit = (0.5f + reach) / glm::dot(dir, e.out);
                    auto hit = physics.raycast(start, dir, limit, engine::Layers::kAll, engine::QueryTriggers::Ignore);
                    // Stops at the first gap, since the hit is used right below.
                    ASSERT_TRUE(hit) << wallName << " open at " << start.x << ", " << start.y << ", " << start.z;
                    // The collider sits on a child object, so the wall's name is looked for on its
                    // parent.
                    const engine::Transform* parent = hit->gameObject->transform().parent();
                    EXPECT_TRUE(parent != nullptr && parent->gameObject().name() == wallName)
                        << hit->gameObject->name() << " at " << start.x << ", " << start.z;
                    ++probes;
                }
    }
    EXPECT_GT(probes, 100);
}

// The city ends in a wall round the outer pavement, above any jump, with fields beyond;
// the track ends in a barrier inside its edge.
TEST(CityScene, TheCityAndTheTrackAreClosedByWalls) {
    {
        CityWorld city(kSmallCity);
        const GroundRect& b = city.layout->bounds;
        // The heights run from near the ground to 4.4 m, so a gap under the wall is found as well
        // as one near its top.
        expectClosedEdge(city.physics, b, "CityWall", {0.3f, 1.0f, 2.4f, 4.4f}, 1.0f);
        // Beyond the wall lies ground, not a drop.
        auto field = city.physics.raycast({b.maxX + 50, 5, 0}, Vec3(0, -1, 0), 10);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->gameObject->tag(), "grass");
    }
    {
        TestWorld tw;
        auto& physics = tw.world().addSystem<engine::PhysicsSystem>();
        TrackBuilder::build(tw.scene());
        physics.syncTransforms();
        // Rays start from a square 1.5 m inside the track's edge and reach 1.5 m past it, so the
        // barrier has to be met before the track itself ends.
        const float half = TrackBuilder::kSize * 0.5f - 1.5f;
        expectClosedEdge(physics, {-half, -half, half, half}, "Barrier", {0.3f, 0.8f, 1.15f}, 1.5f);
    }
}

TEST(CityScene, EveryPieceOfGroundCarriesItsSurfaceTag) {
    CityWorld city(kSmallCity);
    for (const GroundPatch& p : city.layout->ground) {
        // Starting at height 5 and going down 10 m reaches to -5, which leaves room for water
        // surfaces below zero.
        const Vec3 c = p.rect.centre(5);
        auto hit = city.physics.raycast(c, Vec3(0, -1, 0), 10, kGroundOnly, engine::QueryTriggers::Ignore);
        ASSERT_TRUE(hit) << c.x << ", " << c.z;
        EXPECT_EQ(hit->gameObject->tag(), surfaceTag(p.surface)) << c.x << ", " << c.z;
        // The collider has to lie at the height the layout gives, or objects placed by the layout
        // would float or sink.
        EXPECT_NEAR(hit->point.y, p.top, 1e-3f);
    }
}

TEST(CityScene, EveryRoadSurfaceIsTaggedStreetAlongEveryLane) {
    CityWorld city(kSmallCity);
    int probes = 0;
    for (const Lane& lane : city.layout->lanes)
        for (const Vec3& p : lane.points(5)) {
            // Takes in all layers, unlike the ground test above: anything solid lying over a lane
            // would be hit first and fail the tag or layer check.
            auto hit = city.physics.raycast(p + Vec3(0, 5, 0), Vec3(0, -1, 0), 10, engine::Layers::kAll,
                                            engine::QueryTriggers::Ignore);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->gameObject->tag(), "street");
            EXPECT_EQ(hit->gameObject->layer(), ContentLayers::kGround);
            ++probes;
        }
    // Lanes end at the edges of junctions, so the middle of each junction needs a ray of its own.
    for (const Junction& j : city.layout->junctions) {
        auto hit = city.physics.raycast(j.centre + Vec3(0, 5, 0), Vec3(0, -1, 0));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject->tag(), "street");
    }
    EXPECT_GT(probes, 50);
}

TEST(CityScene, NavigationMeshCoversPavementsAndNotRoadsOrBuildings) {
    CityWorld city(kSmallCity);
    auto& nav = city.tw.world().addSystem<engine::NavigationSystem>();
    // The mesh is made from the scene as it is now, so the city has to be built before this call.
    const auto report = nav.rebuild(city.tw.scene());
    // An empty mesh would pass all the checks below that expect nothing to be found, so stop here.
    ASSERT_GT(report.polygons, 0);
    const CityLayout& c = *city.layout;
    // True if the mesh has a point within the given distance of p. The distance therefore sets how
    // strict both the positive and the negative checks are.
    auto onMesh = [&](const Vec3& p, float within) { return nav.samplePosition(p, within).found; };
    // The middle of each side of every block's pavement ring, clear of the kerb.
    for (const Block& b : c.blocks) {
        const Vec3 m = b.rect.centre(c.kerbHeight);
        const float in = 2.0f;
        for (const Vec3& p : {Vec3(m.x, m.y, b.rect.minZ + in), Vec3(m.x, m.y, b.rect.maxZ - in),
                              Vec3(b.rect.minX + in, m.y, m.z), Vec3(b.rect.maxX - in, m.y, m.z)}) {
            // The height is read from the ground under the point, because not all blocks lie at
            // kerb height: the square is flush with the road.
            const float y = c.groundAt(p.x, p.z)->top;
            EXPECT_TRUE(onMesh(Vec3(p.x, y, p.z), 0.5f)) << p.x << ", " << p.z;
        }
    }
    for (const GroundPatch& g : c.ground)
        if (g.surface == Surface::Grass || g.surface == Surface::Sand) {
            const Vec3 p = g.rect.centre(g.top);
            EXPECT_TRUE(onMesh(p, 0.5f)) << "walkable " << surfaceTag(g.surface) << " at " << p.x << ", " << p.z;
        }
    for (const Lane& lane : c.lanes) {
        // The middle of a lane is far enough from the kerb that a search of 0.8 m should not reach
        // the pavement. A wider search could find the pavement's mesh and wrongly blame the road.
        const Vec3 mid = (lane.start + lane.end) * 0.5f;
        EXPECT_FALSE(onMesh(mid, 0.8f)) << "road at " << mid.x << ", " << mid.z;
    }
    // Looks at the foot of each building: ground under a building must not count as walkable.
    for (const Building& b : c.buildings)
        EXPECT_FALSE(onMesh(b.base + Vec3(0, 0.1f, 0), 0.8f)) << "building at " << b.base.x << ", " << b.base.z;
    for (const GroundPatch& g : c.ground) {
        if (g.surface == Surface::Water) {
            EXPECT_FALSE(onMesh(g.rect.centre(g.top), 0.8f));
        }
    }
}

TEST(CityScene, BuildingTheCityTwiceGivesTheSameGeometry) {
    // Two separate worlds, so nothing is carried over from the first build to the second.
    CityWorld a(kSmallCity), b(kSmallCity);
    EXPECT_EQ(a.tw.scene().objectCount(), b.tw.scene().objectCount());
    // The hash compares the scenes as a whole; the loop below then names the object whose mesh
    // differs.
    EXPECT_EQ(a.tw.scene().stateHash(), b.tw.scene().stateHash());
    auto ra = a.root->getComponentsInChildren<engine::MeshRenderer>(true);
    auto rb = b.root->getComponentsInChildren<engine::MeshRenderer>(true);
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        EXPECT_EQ(ra[i]->gameObject().name(), rb[i]->gameObject().name());
        EXPECT_EQ(ra[i]->mesh()->vertices(), rb[i]->mesh()->vertices()) << ra[i]->gameObject().name();
        EXPECT_EQ(ra[i]->mesh()->colors(), rb[i]->mesh()->colors());
    }
}

TEST(CityScene, CityMapHoldsTheObjectsOfTheLayout) {
    CityWorld city(kSmallCity);
    auto* map = city.root->getComponent<CityMap>();
    ASSERT_NE(map, nullptr);
    // Compares pointers: the map has to share the very layout it was built from, not an equal
    // copy.
    EXPECT_EQ(map->layout, city.layout);
    ASSERT_EQ(map->junctions.size(), city.layout->junctions.size());
    // Objects and layout entries go by the same index, so code can step from one to the other
    // without searching.
    for (size_t i = 0; i < map->junctions.size(); ++i)
        EXPECT_EQ(map->junctions[i]->transform().position(), city.layout->junctions[i].centre);
    ASSERT_EQ(map->lampPosts.size(), city.layout->lampPosts.size());
    ASSERT_EQ(map->parked.size(), city.layout->parked.size());
    // The start pair keeps its places from the layout, the car at 0 and the motorbike at 1.
    EXPECT_EQ(map->parked[0]->name(), "Car");
    EXPECT_EQ(map->parked[1]->name(), "Motorbike");
    // The player stands at the start, its object named as the game looks it up.
    engine::GameObject* player = city.tw.scene().find("PlayerController");
    ASSERT_NE(player, nullptr);
    EXPECT_LT(glm::length(player->transform().position() - city.layout->playerStart), 1e-3f);
    ASSERT_NE(city.tw.scene().find("Companion"), nullptr);
    auto* main = engine::Camera::main(city.tw.scene());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->gameObject().name(), "Main Camera");
}

TEST(CityScene, TheDemoCityLoadsAsTheCityScene) {
    TestWorld tw;
    // Added before the scene is loaded, so physics is already there when the city's objects
    // appear.
    tw.world().addSystem<engine::PhysicsSystem>();
    std::string error;
    ASSERT_TRUE(registerScenes(tw.world(), {}, error)) << error;
    ASSERT_TRUE(tw.world().loadScene(kCitySceneName));
    // Running the world gives physics the chance to push apart vehicles that overlap something;
    // the half metre below allows for settling but not for that.
    tw.step(3);
    engine::GameObject* city = tw.scene().find("City");
    ASSERT_NE(city, nullptr);
    auto* map = city->getComponent<CityMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_GT(map->layout->buildings.size(), 200u);
    EXPECT_EQ(map->parked.size(), map->layout->parked.size());
    // Parked vehicles rest where they were put: nothing launches them.
    for (size_t i = 0; i < map->parked.size(); ++i)
        EXPECT_LT(glm::length(map->parked[i]->transform().position() - map->layout->parked[i].position), 0.5f) << i;
    // The track comes from the same registration, and loading it after the city also exercises the
    // change from one scene to the other.
    ASSERT_TRUE(tw.world().loadScene(kTrackSceneName));
    EXPECT_NE(tw.scene().find("Track"), nullptr);
}

TEST(CityScene, ABadCityFileIsReportedAndRegistersNothing) {
    testing_support::TempDir dir;
    TestWorld tw;
    std::string error;
    CityScenesOptions options;
    options.cityFile = dir.path() / "missing.txt";
    EXPECT_FALSE(registerScenes(tw.world(), options, error));
    EXPECT_NE(error.find("cannot open the city file"), std::string::npos) << error;
    // A failed registration must not leave a city scene behind that could still be loaded.
    EXPECT_FALSE(tw.world().hasScene(kCitySceneName));
}

TEST(CityScene, GameTemplatesOfTheSameNameAreKept) {
    TestWorld tw;
    int built = 0;
    // Added before registerScenes, which has to leave this entry alone. The lambda captures the
    // counter by reference and is called later, during the build.
    tw.world().templates().add(ModelTemplates::kCarSedan, [&](engine::Scene& s) -> engine::GameObject& {
        ++built;
        return ModelTemplates::buildBare(s, ModelTemplates::kCarSedan);
    });
    std::string error;
    ASSERT_TRUE(registerScenes(tw.world(), {}, error)) << error;
    // Keeping the game's sedan must not stop the other templates from being registered.
    EXPECT_NE(tw.world().templates().find(ModelTemplates::kMotorbike), nullptr);
    CityBuilder::build(tw.scene(), layoutOf(kSmallCity));
    EXPECT_GE(built, 1);  // the start car is a sedan, made by the game's factory
}

}  // namespace
