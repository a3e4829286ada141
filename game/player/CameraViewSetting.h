#pragma once

#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// How the chase camera frames one vehicle. Vehicle entry copies it into the scene's
// VehicleCamera every frame while the player sits in that vehicle.
struct CameraViewSetting {
    std::vector<engine::Ref<engine::Transform>> cameraViews;  // fixed view points, stepped with C
    float distance = 5;  // m behind the vehicle
    float height = 1;    // m, view centre above the vehicle's origin
    float Angle = 20;    // degrees of pitch, looking down
};

}  // namespace game
