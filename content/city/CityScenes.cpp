/*
 * Reads and lays out the city once, at registration, and hands the world one build function per
 * scene to run at load. Parsing and layout come first, so a fault returns before the world is
 * touched. Of the scene functions, only the city's goes on after the game's own additions: it
 * darkens the cameras at night and builds the HUD if there is a player.
 */
#include "content/city/CityScenes.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "content/city/BikeScenes.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityHud.h"
#include "content/city/CityLayout.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "content/city/TrackBuilder.h"
#include "content/models/ContentLayers.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace content {

bool registerScenes(engine::World& world, const CityScenesOptions& options, std::string& error) {
    CityError fault;
    std::optional<CityData> data = options.cityFile.empty()
                                       ? CityParser::parse(defaultCityText(), kDefaultCityName, fault)
                                       : CityParser::parseFile(options.cityFile, fault);
    std::optional<CityLayout> layout;
    // Runs only on parsed data. A fault in either step leaves `layout` empty and the reason in
    // `fault`, so the one test below covers both.
    if (data) layout = CityLayout::generate(*data, fault);
    if (!layout) {
        error = fault.text();
        return false;
    }
    ContentLayers::define();
    // The game's own templates stay; only missing names get the bare models.
    engine::TemplateLibrary spare;
    ModelTemplates::registerAll(spare);
    for (const std::string& name : spare.names())
        if (!world.templates().find(name)) {
            engine::TemplateRef t = spare.find(name);
            // `t` is captured by value because `spare` is gone once this function returns, while
            // the template may be built later.
            world.templates().add(name, [t](engine::Scene& s) -> engine::GameObject& { return t->build(s); });
        }
    // Held by the scene function, which runs after this call has ended; `*layout` is moved from
    // here and must not be read below.
    auto shared = std::make_shared<const CityLayout>(std::move(*layout));
    // A copy, as `options` is a reference that need not outlive this call.
    const auto after = options.afterBuild;
    CityHud::registerTemplates(world.templates());
    const bool night = options.night;
    world.registerScene(kCitySceneName, [shared, after, night](engine::Scene& scene) {
        CityBuilder::build(scene, shared, night);
        if (after) after(scene);
        // Every view of the street, the game's cameras too, looks into the night sky.
        if (night)
            for (engine::Camera* c : scene.findObjectsOfType<engine::Camera>(true))
                if (!c->targetTexture()) c->setBackgroundColor(CityBuilder::kNightSky);
        // The HUD reads the player's cameras and controls that the game has just added.
        if (scene.find(ModelTemplates::kPlayer) != nullptr) CityHud::build(scene, *shared);
    });
    world.registerScene(kTrackSceneName, [after](engine::Scene& scene) {
        TrackBuilder::build(scene);
        if (after) after(scene);
    });
    engine::World* w = &world;
    world.addReportField("bikeCamera", [w] { return BikeScenes::report(w->scene()); });
    world.registerScene(kBikeSceneName, [after](engine::Scene& scene) {
        scene.build([&] {
            BikeScenes::buildRide(scene);
            if (after) after(scene);
        });
    });
    world.registerScene(kShowroomSceneName, [after](engine::Scene& scene) {
        scene.build([&] {
            BikeScenes::buildShowroom(scene);
            if (after) after(scene);
        });
    });
    return true;
}

}  // namespace content
