/*
 * Sets up the test drive each time a scene with the configured name loads. The load hook first
 * makes sure there is an input hub, then instantiates the car from its template, hands it to the
 * player, attaches a recorder and points the main camera at it. The report field is registered
 * separately, and reads whatever recorder the current scene holds when the report is made.
 */
#include "game/vehicles/TrackDrive.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/DriveRecorder.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

TrackDrive& TrackDrive::install(engine::World& world, TrackDriveSettings settings) {
    TrackDrive& drive = world.addSystem<TrackDrive>(world, std::move(settings));
    // The recorder is looked up on each call, so no pointer outlives its scene; the captured world
    // must outlive the callback.
    world.addReportField("drive", [&world]() -> nlohmann::json {
        const DriveRecorder* r = world.scene().findObjectOfType<DriveRecorder>(true);
        return r != nullptr ? r->report() : nlohmann::json();
    });
    return drive;
}

TrackDrive::TrackDrive(engine::World& world, TrackDriveSettings settings)
    : world_(&world), settings_(std::move(settings)) {}

void TrackDrive::sceneLoaded(engine::Scene& scene) {
    if (scene.name() != settings_.sceneName) return;
    // VehicleControl's physics step requires a hub for a Player car with a driven axle. A hub
    // already in the scene keeps its own control mode.
    if (scene.findObjectOfType<GameControl>(true) == nullptr)
        scene.createObject("GameControl").addComponent<GameControl>().controlMode = ControlMode::simple;

    const engine::TemplateRef tpl = world_->templates().find(settings_.carTemplate);
    if (!tpl) {
        engine::Log::error("TrackDrive: no template named '" + settings_.carTemplate + "'; the drive has no car");
        return;
    }
    engine::GameObject& car = scene.instantiate(*tpl, settings_.startPosition,
                                                engine::math::euler(0, settings_.startHeading, 0));
    car.setName("PlayerCar");
    AIVehicle* ai = car.getComponent<AIVehicle>();
    // On this exit the car stays in the scene, named but without player status, recorder or chase
    // camera.
    if (car.getComponent<VehicleControl>() == nullptr || ai == nullptr) {
        engine::Log::error("TrackDrive: template '" + settings_.carTemplate +
                           "' has no VehicleControl and AIVehicle; the car will not drive");
        return;
    }
    ai->vehicleStatus = VehicleStatus::Player;
    car.addComponent<DriveRecorder>().sampleSeconds = settings_.sampleSeconds;
    // The track's camera chases the car, a little further back than in the city.
    if (engine::GameObject* cam = scene.findWithTag("MainCamera")) {
        // An existing chase camera is reused, so its other values survive.
        VehicleCamera& chase = cam->getComponent<VehicleCamera>() ? *cam->getComponent<VehicleCamera>()
                                                                   : cam->addComponent<VehicleCamera>();
        chase.target = car.transform();
        chase.distance = 8;
        chase.height = 1.5f;
        chase.Angle = 12;
    }
}

}  // namespace game
