#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/traffic/VehicleStatus.h"

namespace engine {
class AudioSource;
}

namespace game {

// The traffic driver of a car or motorbike. Its occupancy and command record is shared
// with the vehicle's controller and with vehicle entry: entry writes `vehicleStatus`, the
// driver writes the AI commands, the controller reads them and publishes its speed and
// gear state here.
class AIVehicle : public engine::Component {
public:
    VehicleStatus vehicleStatus = VehicleStatus::Player;
    bool AIActive = true;     // the driver runs only while this is true
    float AIAccel = 0;        // throttle, positive forward
    float AISteer = 0;        // steering, positive right
    bool AIBrake = false;
    float vehicleSpeed = 0;   // the controller's speed (velocity length x 2.7)
    engine::Ref<engine::AudioSource> horn;  // the controller's horn sound, when it has one
    // Mirror of the controller's gearbox while the player drives.
    bool automaticGear = false;
    bool neutralGear = false;
    int currentGear = 0;
    float motorRPM = 0;
    float powerShift = 0;

    void start() override;
};

}  // namespace game
