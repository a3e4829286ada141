#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

class BikeCameraFallow;

// The travelling rig of the motorbike camera's CINEMATIC view: it keeps 10 m ahead of
// the bike and 1 m above its origin, facing back at it and turning after it smoothly.
// Its child `pivot` carries the camera and may be animated; Tarn_FOVForCinematicCamera
// writes `targetFOV`.
//
// Creates "Pivot" at start when none is set. Runs every frame, whatever the camera's
// view. A missing `Came` stops the step (logged once); a camera that follows no bike
// leaves the rig where it is. Main thread only.
class Tarn_CinematicCamera : public engine::Component {
public:
    static constexpr float kLead = 10;       // m ahead of the bike
    static constexpr float kTurnRate = 3;    // 1/s of the turn after the bike

    engine::Required<BikeCameraFallow> Came;
    engine::Required<engine::Transform> pivot;  // carries the camera in CINEMATIC
    engine::Vec3 trackPoint{0};                 // the rig's position this frame
    float targetFOV = 60;                       // degrees, used by the camera in CINEMATIC

    void start() override;
    void update() override;
};

}  // namespace game
