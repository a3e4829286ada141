/*
 * Checks how AiVehicleCustoms paints a car and draws its suspension travel. pickWeighted is tested
 * alone with fixed numbers, then through cars built by makeBody, which all start from the same
 * shared materials so that a change leaking from one car into another would show. Colour and
 * travel are drawn when the component is created, so its target name and renderers must be set
 * within the scene build. The last test follows the travel to the wheels of a templated car.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/physics/WheelCollider.h"
#include "game/traffic/AiVehicleCustoms.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;
using game::AiVehicleCustoms;

namespace {

const Vec4 kWhite(1, 1, 1, 1), kBlack(0, 0, 0, 1), kGrey(0.5f, 0.5f, 0.5f, 1), kRed(1, 0, 0, 1);

TEST(BodyColour, TheWeightedWalk) {
    const Vec4 random(0.2f, 0.7f, 0.3f, 1);
    const std::vector<Vec4> choices{kWhite, kBlack, kGrey, kRed, kBlack, random};
    const std::vector<float> weights{0.5f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    // A float sum of these weights need not be exactly 1, so the case at the top of the range uses
    // the sum itself.
    float total = 0;
    for (float w : weights) total += w;
    struct Case {
        float r;
        Vec4 colour;
    };
    // The running sums are 0.5, 0.6, 0.7, 0.8, 0.9 and 1. For example, 0.65 is past 0.6 but below
    // 0.7, so it gives the third colour, grey. A value equal to a sum belongs to the next entry,
    // as 0.5 does to black, and values at or past the total fall to the last colour.
    for (const Case c : {Case{0, kWhite}, Case{0.4999f, kWhite}, Case{0.5f, kBlack}, Case{0.65f, kGrey},
                         Case{0.75f, kRed}, Case{0.85f, kBlack}, Case{0.95f, random}, Case{total, random},
                         Case{2, random}}) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(AiVehicleCustoms::pickWeighted(choices, weights, c.r), c.colour);
    }
    // With nothing to choose from, the result is a zero colour rather than a read past the end.
    EXPECT_EQ(AiVehicleCustoms::pickWeighted({}, {}, 0.3f), Vec4(0));
}

// A stand-in car body: one renderer with a body, a glass and a tyre material, and the
// car controller the suspension draw needs.
struct Body {
    GameObject* car = nullptr;
    MeshRenderer* renderer = nullptr;
    AiVehicleCustoms* customs = nullptr;
};
const std::vector<std::shared_ptr<Material>>& templateMaterials() {
    // Built once and handed to every body, so a colour written into a shared material would still
    // be there for later cars.
    static const std::vector<std::shared_ptr<Material>> shared = [] {
        std::vector<std::shared_ptr<Material>> m{Material::create("CarBody"), Material::create("Glass"),
                                                 Material::create("Tyre")};
        // This blue is none of the four named colours, so a body painted with one of them differs
        // from its start.
        for (const auto& x : m) x->setColor(Vec4(0.3f, 0.3f, 0.9f, 1));
        return m;
    }();
    return shared;
}

Body makeBody(Scene& scene, const std::string& target = "CarBody") {
    Body b;
    // The build holds back the creation hooks until the name and the renderer are set; without it
    // the component would be created before it knew what to paint.
    scene.build([&] {
        b.car = &scene.createObject("Car");
        b.car->addComponent<game::VehicleControl>();
        b.renderer = &b.car->addComponent<MeshRenderer>();
        b.renderer->setMesh(Mesh::box(Vec3(1)));
        b.renderer->setSharedMaterials(templateMaterials());
        b.customs = &b.car->addComponent<AiVehicleCustoms>();
        b.customs->targetMaterialName = target;
        b.customs->objectRenderer.emplace_back(b.renderer);
    });
    return b;
}

// Over 1000 seeded cars the colours come out near their weights; only each car's own
// body material changes, never the shared one, the glass or the tyres; the suspension
// travel lies in [0.1, 0.5].
TEST(BodyColour, ColoursFollowTheirWeightsOnEachCarsOwnBodyMaterial) {
    testing_support::GameWorld gw;
    // A fixed seed makes the draws, and so the counts below, the same on each run.
    gw.world().random().setSeed(7);
    std::map<std::string, int> seen;
    const Vec4 before(0.3f, 0.3f, 0.9f, 1);
    for (int i = 0; i < 1000; ++i) {
        const Body b = makeBody(gw.scene());
        const Vec4 c = b.customs->newColor;
        const std::string kind = c == kWhite ? "white" : c == kBlack ? "black" : c == kGrey ? "grey" : c == kRed ? "red" : "other";
        ++seen[kind];
        const auto& own = b.renderer->materials();
        ASSERT_EQ(own.size(), 3u);
        EXPECT_EQ(own[0]->color(), c);
        EXPECT_EQ(own[1]->color(), before);
        EXPECT_EQ(own[2]->color(), before);
        for (const auto& m : templateMaterials()) EXPECT_EQ(m->color(), before);
        const float travel = b.car->getComponent<game::VehicleControl>()->carWheels.setting.Distance;
        EXPECT_GE(travel, AiVehicleCustoms::kMinTravel);
        EXPECT_LE(travel, AiVehicleCustoms::kMaxTravel);
        EXPECT_EQ(b.customs->colorChoices().size(), 6u);
        // Removing each car at once keeps the scene from filling up with a thousand of them.
        gw.scene().destroyImmediate(*b.car);
    }
    // The margins are about three standard deviations: for white, the square root of 1000 * 0.5 *
    // 0.5 is about 16, against a margin of 50.
    EXPECT_NEAR(seen["white"], 500, 50);
    // Black is in the palette twice at 0.1 each, hence 200 of 1000.
    EXPECT_NEAR(seen["black"], 200, 40);
    EXPECT_NEAR(seen["grey"], 100, 30);
    EXPECT_NEAR(seen["red"], 100, 30);
    EXPECT_NEAR(seen["other"], 100, 30);
}

// A second call appends the palette again and recolours only this car.
TEST(BodyColour, RecolouringOneCarLeavesTheOtherAlone) {
    testing_support::GameWorld gw;
    const Body a = makeBody(gw.scene()), b = makeBody(gw.scene());
    const Vec4 keep = b.renderer->materials()[0]->color();
    a.customs->BodyColor_Handler();
    // Six entries come from creation and six from this call. Colours and weights must grow
    // together because they are paired by index.
    EXPECT_EQ(a.customs->colorChoices().size(), 12u);
    EXPECT_EQ(a.customs->colorWeights().size(), 12u);
    EXPECT_EQ(a.renderer->materials()[0]->color(), a.customs->newColor);
    EXPECT_EQ(b.renderer->materials()[0]->color(), keep);
}

// An empty name would match every material: nothing is recoloured, and that is logged once.
TEST(BodyColour, AnEmptyMaterialNameRecoloursNothing) {
    Log::resetOnce();
    LogCapture log;
    testing_support::GameWorld gw;
    for (int i = 0; i < 3; ++i) {
        const Body b = makeBody(gw.scene(), "");
        for (const auto& m : templateMaterials()) EXPECT_EQ(m->color(), Vec4(0.3f, 0.3f, 0.9f, 1));
        // Without instances of its own, the renderer still uses the shared materials, so no copy
        // was made for nothing.
        EXPECT_FALSE(b.renderer->hasInstances());
    }
    EXPECT_EQ(log.count("targetMaterialName is empty"), 1);
}

// On a real car the drawn travel is what its wheels get at the car's start.
TEST(BodyColour, TheCarStartsWithTheDrawnSuspensionTravel) {
    testing_support::GameWorld gw;
    game::CarTemplates::registerAll(gw.world().templates());
    const TemplateRef sedan = gw.world().templates().find("CarSedan");
    GameObject& car = gw.scene().build([&]() -> GameObject& {
        GameObject& c = sedan->build(gw.scene());
        auto& customs = c.addComponent<AiVehicleCustoms>();
        customs.targetMaterialName = "CarBody";
        // Every renderer on the car is handed over, and the material name decides what gets
        // painted.
        for (MeshRenderer* r : c.getComponentsInChildren<MeshRenderer>()) customs.objectRenderer.emplace_back(r);
        return c;
    });
    // Read before the first step: the travel is already drawn at creation, ahead of the car's
    // start.
    const float travel = car.getComponent<game::VehicleControl>()->carWheels.setting.Distance;
    EXPECT_GE(travel, AiVehicleCustoms::kMinTravel);
    EXPECT_LE(travel, AiVehicleCustoms::kMaxTravel);
    // The car's start runs in this step and passes the travel on to the wheel colliders.
    gw.step();
    const auto& wheels = car.getComponent<game::VehicleControl>()->wheels();
    ASSERT_EQ(wheels.size(), 4u);
    for (const auto& w : wheels) EXPECT_FLOAT_EQ(w.collider->suspensionDistance(), travel);
}

}  // namespace
