#pragma once

namespace game {

// The views of the player-vehicle camera BikeCameraFallow, stored as an integer.
enum class CameraMode : int {
    TPS = 0,        // third person, behind and above the bike
    FIXED = 1,      // from the roadside rig Tarn_FixedCamera
    CINEMATIC = 2,  // from the travelling rig Tarn_CinematicCamera
};

}  // namespace game
