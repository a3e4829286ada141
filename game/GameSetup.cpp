/*
 * Wires the game into an engine world in two stages. install() registers the templates and report
 * fields on the world at once, then returns a step that fills each built scene with its objects.
 * Both stages hold the same house-ad record: the scene's panel is handed it and the run report
 * reads it.
 */
#include "game/GameSetup.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/SafetyNet.h"
#include "game/companion/CompanionSetup.h"
#include "game/player/DriveVehicle.h"
#include "game/player/OnFootSetup.h"
#include "game/traffic/PopulationSetup.h"
#include "game/ui/AdsHandler.h"
#include "game/ui/GetInPrompt.h"
#include "game/ui/HaveroGame.h"
#include "game/ui/HouseAdPanel.h"
#include "game/ui/HouseAdRecord.h"
#include "game/ui/TouchPanel.h"
#include "game/vehicles/BikeTemplates.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/TrackDrive.h"
#include "game/vehicles/TrafficCarTemplates.h"

namespace game {

std::function<void(engine::Scene&)> GameSetup::install(engine::World& world, GameSettings settings) {
    OnFootSetup::install(world);
    CompanionSetup::install(world);
    PopulationSetup::install(world);
    CarTemplates::registerAll(world.templates());
    BikeTemplates::registerAll(world.templates());
    TrafficCarTemplates::registerAll(world.templates());
    DriveVehicle::install(world);
    TrackDrive::install(world);
    world.addReportField("safetyNet", [&world]() -> nlohmann::json {
        // Looked up at each report, because every built scene gets its own net. Without one the
        // whole field is null; with a net but no static colliders only floorY is.
        const SafetyNet* net = world.scene().findObjectOfType<SafetyNet>();
        if (net == nullptr) return nullptr;
        const SafetyNet::Survey now = net->survey();
        return {{"rescues", net->rescues()},
                {"removals", net->removals()},
                {"floorY", net->hasWorld() ? nlohmann::json(net->world().min.y) : nlohmann::json()},
                {"lowestBodyY", now.lowestY},
                {"nonFiniteBodies", now.nonFinite}};
    });
    auto houseAd = std::make_shared<HouseAdRecord>();
    world.addReportField("houseAd", [houseAd] { return houseAd->toJson(); });
    // The step owns its settings and shares the record, since it runs after install() has
    // returned.
    return [settings = std::move(settings), houseAd](engine::Scene& scene) {
        SafetyNet::addTo(scene);
        Skidmarks::addTo(scene);
        AIContoller* manager = OnFootSetup::addTo(scene);
        // Without a manager the scene keeps the net and the skid marks, and the rest of the step
        // is skipped.
        if (manager == nullptr) return;
        CompanionSetup::addTo(scene);
        PopulationSetup::addTo(scene, *manager);
        if (settings.controlMode == ControlMode::touch)
            TouchPanel::build(scene);
        else
            GetInPrompt::build(scene);
        scene.createObject("RewardedAds").addComponent<HaveroGame>();
        HouseAdPanel::build(scene, settings.houseAdServer).record = houseAd;
    };
}

}  // namespace game
