#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/WorldSystem.h"

namespace engine {
class World;
}

namespace game {

class VehicleControl;

struct TrackDriveSettings {
    std::string sceneName = "track";     // the scene the drive takes place in
    std::string carTemplate = "CarSedan";  // a template equipped with a VehicleControl
    // m, on the ground (the car raises itself at start): a corner of the track, facing
    // along its diagonal, the longest straight it has.
    engine::Vec3 startPosition{-285, 0, -285};
    float startHeading = 45;             // degrees about Y; 0 faces +Z
    float sampleSeconds = 0.5f;          // s between recorded path points
};

// The scripted test drive: whenever the drive's scene is loaded it puts an input hub
// (simple control mode, so keys and scripted axes drive) and the player's car into it,
// with a DriveRecorder on the car. The run report gets a field "drive" with the car's
// top speed, distance and path (null while no recorded car is in the scene).
//
// Call install() once at start-up, after the car templates are registered and before a
// scene is loaded. A missing template is logged and leaves the scene without a car.
class TrackDrive : public engine::WorldSystem {
public:
    static TrackDrive& install(engine::World& world, TrackDriveSettings settings = {});

    TrackDrive(engine::World& world, TrackDriveSettings settings);
    const TrackDriveSettings& settings() const { return settings_; }

    void sceneLoaded(engine::Scene& scene) override;

private:
    engine::World* world_;
    TrackDriveSettings settings_;
};

}  // namespace game
