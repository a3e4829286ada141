/*
 * Connects the spawner and its records to the engine. install runs once and registers the
 * pedestrian templates and the report field; addTo then equips a scene that has both a vehicle
 * path and a player, reading those templates back from the library. report gathers the manager's
 * counts and the record's history into JSON whenever the run report asks for it.
 */
#include "game/traffic/PopulationSetup.h"

#include <nlohmann/json.hpp>

#include "content/models/ContentLayers.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AiSpawner.h"
#include "game/traffic/CreateAI.h"
#include "game/traffic/PedestrianTemplates.h"
#include "game/traffic/PopulationRecord.h"
#include "game/traffic/SpawnedCarTemplates.h"
#include "game/traffic/VehiclePath.h"

namespace game {

void PopulationSetup::install(engine::World& world) {
    PedestrianTemplates::registerAll(world.templates());
    world.addReportField("population", [] { return report(); });
}

void PopulationSetup::addTo(engine::Scene& scene, AIContoller& manager) {
    if (scene.findObjectOfType<VehiclePath>(true) == nullptr) return;
    engine::GameObject* player = scene.find(content::ModelTemplates::kPlayer);
    // Both early returns come before the manager is touched, so its caps and template lists stay
    // as they were.
    if (player == nullptr) return;
    scene.build([&] {
        manager.maxVehicles = kCityVehicles;
        manager.maxHumans = kCityHumans;
        const engine::TemplateLibrary& library = scene.world().templates();
        // A template the library does not know is left out, so install must have run on this world
        // for pedestrians to appear. The cars need no such step, since they come straight from
        // SpawnedCarTemplates.
        for (int i = 0; i < content::ModelTemplates::kPedestrianCount; ++i)
            if (engine::TemplateRef t = library.find(content::ModelTemplates::pedestrianTemplateName(i)))
                manager.humansPrefabs.push_back(t);
        manager.vehiclesPrefabs = SpawnedCarTemplates::all();
        engine::GameObject& o = scene.createObject("AISpawner");
        o.transform().setPosition(player->transform().position());
        o.addComponent<AiSpawner>().Player = player->transform();
        auto& spawner = o.addComponent<CreateAI>();
        // The mask has one bit per layer, so the layer's number becomes a shift: layer 3 would
        // give 8.
        spawner.nodeMask = 1u << uint32_t(content::ContentLayers::kTrigger);
        o.addComponent<PopulationRecord>();
    });
}

nlohmann::json PopulationSetup::report() {
    const AIContoller* manager = AIContoller::manager.get();
    if (manager == nullptr) return nullptr;
    nlohmann::json out{{"currentVehicles", manager->currentVehicles},
                       {"currentHumans", manager->currentHumans},
                       {"maxVehicles", manager->maxVehicles},
                       {"maxHumans", manager->maxHumans}};
    // Without a record the report still holds the four counts and caps, and the keys below are
    // absent.
    if (const PopulationRecord* record = PopulationRecord::current.get()) {
        const PopulationRecord::Extremes& e = record->extremes();
        // Written as a two-element array, lowest first, such as [0, 12].
        out["liveVehicles"] = {e.minVehicles, e.maxVehicles};
        out["liveHumans"] = {e.minHumans, e.maxHumans};
        nlohmann::json minutes = nlohmann::json::array();
        // Memory is turned from bytes into MiB here: 209715200 bytes read as 200, and an unknown 0
        // stays 0.
        for (const PopulationRecord::Minute& m : record->minutes())
            minutes.push_back({{"spawnedVehicles", m.spawnedVehicles},
                               {"removedVehicles", m.removedVehicles},
                               {"spawnedHumans", m.spawnedHumans},
                               {"removedHumans", m.removedHumans},
                               {"residentMiB", m.residentBytes / (1024.0 * 1024.0)}});
        out["perMinute"] = std::move(minutes);
    }
    return out;
}

}  // namespace game
