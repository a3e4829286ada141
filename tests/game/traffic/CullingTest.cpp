#include <gtest/gtest.h>

#include <string>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/CountedMark.h"
#include "game/traffic/DestroyGameObject.h"
#include "tests/game/traffic/PopulationFixture.h"

using namespace engine;
using game::CountedMark;
using game::DestroyGameObject;
using testing_support::PopulationWorld;

namespace {

// A spawned object as the templates make them: a body renderer and culling on its root,
// and (when `counted`) the spawner's mark with the counts raised to match.
struct Culled {
    GameObject* root = nullptr;
    DestroyGameObject* culling = nullptr;
    HandleId id;
};
Culled place(PopulationWorld& w, const Vec3& at, bool human, bool vehicle, bool counted = true) {
    Culled c;
    c.root = &w.gw.scene().build([&]() -> GameObject& {
        GameObject& o = w.gw.create("Spawned");
        o.transform().setPosition(at);
        auto& body = o.addComponent<MeshRenderer>();
        body.setMesh(Mesh::box(Vec3(1)));
        body.setSharedMaterial(Material::create("Body"));
        c.culling = &o.addComponent<DestroyGameObject>();
        c.culling->myRoot = o;
        c.culling->myBody = body;
        c.culling->human = human;
        c.culling->vehicle = vehicle;
        if (counted) {
            auto& mark = o.addComponent<CountedMark>();
            mark.human = human;
            mark.vehicle = vehicle;
            w.manager->currentHumans += human;
            w.manager->currentVehicles += vehicle;
        }
        return o;
    });
    c.id = c.root->id();
    return c;
}

bool alive(PopulationWorld& w, const Culled& c) { return w.gw.scene().resolve(c.id) != nullptr; }

// Behind the camera, out of its view: kept at exactly clearDistance, removed just beyond
// it in the first frame, and its counts drop once.
TEST(Culling, RemovesBeyondTheClearDistanceOffScreenOnce) {
    struct Case {
        float distance;
        bool removed;
    };
    for (const Case c : {Case{100, false}, Case{150, false}, Case{150.01f, true}, Case{400, true}}) {
        SCOPED_TRACE(c.distance);
        PopulationWorld w;
        const Culled o = place(w, {0, 0, -c.distance}, false, true);
        w.gw.step();
        EXPECT_EQ(!alive(w, o), c.removed);
        EXPECT_EQ(w.manager->currentVehicles, c.removed ? 0 : 1);
        w.gw.step(3);
        EXPECT_EQ(w.manager->currentVehicles, c.removed ? 0 : 1);
    }
}

TEST(Culling, AnObjectInViewStaysHoweverFar) {
    PopulationWorld w;
    const Culled o = place(w, {0, 0, 400}, true, false);
    w.gw.step(3);
    EXPECT_TRUE(alive(w, o));
    EXPECT_EQ(w.manager->currentHumans, 1);
    w.eye->transform().setRotation(math::euler(0, 180, 0));
    w.gw.step(2);
    EXPECT_FALSE(alive(w, o));
    EXPECT_EQ(w.manager->currentHumans, 0);
}

// The counts stay true however an object goes: culled, destroyed by other code, culled
// and destroyed in the same frame; an object the scene placed lowers nothing; an object
// counted as both kinds lowers both.
TEST(Culling, CountsDropExactlyOnceHoweverTheObjectGoes) {
    PopulationWorld w;
    const Culled far = place(w, {0, 0, -300}, true, false);
    const Culled destroyed = place(w, {0, 0, -20}, true, false);
    const Culled both = place(w, {20, 0, -300}, true, true);
    const Culled twice = place(w, {-20, 0, -300}, false, true);
    place(w, {0, 0, -310}, true, true, false);  // placed by the scene: never counted
    place(w, {10, 0, -310}, true, true, false);
    ASSERT_EQ(w.manager->currentHumans, 3);
    ASSERT_EQ(w.manager->currentVehicles, 2);
    w.gw.scene().destroy(*destroyed.root);
    w.gw.scene().destroy(*twice.root);
    w.gw.step();
    EXPECT_FALSE(alive(w, far));
    EXPECT_FALSE(alive(w, both));
    EXPECT_EQ(w.manager->currentHumans, 0);
    EXPECT_EQ(w.manager->currentVehicles, 0);
    w.gw.step(3);
    EXPECT_EQ(w.manager->currentHumans, 0);
    EXPECT_EQ(w.manager->currentVehicles, 0);

    // A count lowered by hand below the truth is never driven under 0 by a later removal.
    const Culled last = place(w, {0, 0, -300}, true, false);
    w.manager->currentHumans = 0;
    w.gw.step();
    EXPECT_FALSE(alive(w, last));
    EXPECT_EQ(w.manager->currentHumans, 0);
}

// The car the player (or the companion) sits in is never culled.
TEST(Culling, NeverRemovesAVehicleWithThePlayerOrTheCompanionInIt) {
    for (const char* rider : {"PlayerController", "Companion", "Passenger"}) {
        SCOPED_TRACE(rider);
        PopulationWorld w;
        const Culled car = place(w, {0, 0, -300}, false, true);
        GameObject& seat = w.gw.create("sitPoint", &car.root->transform());
        w.gw.create(rider, &seat.transform());
        w.gw.step(2);
        EXPECT_EQ(alive(w, car), std::string(rider) != "Passenger");
    }
}

TEST(Culling, WithoutThePlayerNothingIsRemoved) {
    PopulationWorld w;
    const Culled o = place(w, {0, 0, -300}, false, true);
    w.manager->player.reset();
    w.gw.step(2);
    EXPECT_TRUE(alive(w, o));
    EXPECT_EQ(w.manager->currentVehicles, 1);
}

}  // namespace
