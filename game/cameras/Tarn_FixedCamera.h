#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class BikeCameraFallow;

// The roadside rig of the motorbike camera's FIXED view: it waits at a spot ahead of the
// bike, turns to watch it pass, creeps slowly against the bike's way while the bike moves,
// zooms in as the bike gets farther, and jumps to a new random spot ahead of the bike
// once the bike is beyond `maxDistance` (or, through the camera, hidden from it). A spot
// ahead keeps 3 m clear of the bike's line of travel, and the rig also jumps when the bike
// comes within 1.5 m of it: the camera never ends up inside the bike or its rider.
//
// Runs after every frame, only while `canTrackNow` (set by the camera on entering FIXED,
// cleared on every other re-rig). A missing `Came` stops the step (logged once); a camera
// that follows no bike leaves the rig where it is. Main thread only.
class Tarn_FixedCamera : public engine::Component {
public:
    engine::Required<BikeCameraFallow> Came;  // the camera that hangs on this rig
    engine::Vec3 trackPoint{0};    // just ahead of the bike, recomputed every step
    engine::Vec3 lookPoint{0};     // eased point the rig looks at
    float maxDistance = 50;        // m from the bike before the rig moves; the placing ray's length
    float currentDistance = 0;     // m, measured at the end of the previous step
    float minimumFOV = 20;         // degrees when the bike is far
    float maximumFOV = 60;         // degrees when it is near (beyond a tenth of maxDistance)
    bool canTrackNow = false;

    // Moves the rig to a new spot ahead of the bike: up to 15 degrees either side of its
    // heading, 90% of maxDistance away, or in front of the first solid obstacle on the
    // way; then sideways off the bike's line if it is on it. Nothing while not tracking.
    void ChangePosition();

    // The field of view for a bike `distance` away (metres, the previous step's).
    float fieldOfViewAt(float distance) const;

    void lateUpdate() override;
};

}  // namespace game
