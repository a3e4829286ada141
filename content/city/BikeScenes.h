#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// The motorbike's own camera at work, in two scenes of their own (vehicle entry drives
// the chase camera, so this camera cannot show in the city):
//  - "bike": a straight road with walls along it, an overhang across it and blocks beside
//    it to hide behind, a motorbike with its rider under the keyboard (or a script), the
//    motorbike camera BikeCameraFallow with its roadside and travelling rigs (C steps
//    through the three views, B looks back, a drag on the right half of the screen
//    orbits the third-person view), and the bike's collisions kicking the camera;
//  - "showroom": a motorbike on a turntable floor with the showcase orbit camera, which
//    spins by itself and turns with drags anywhere on the screen.
class BikeScenes {
public:
    static constexpr float kRoadLength = 400;   // m, along +Z, centred on the origin
    static constexpr float kRoadWidth = 8;      // m
    static constexpr float kStartZ = -170;      // m, where the bike stands at the start
    // Layers of what hides the bike from the third-person view (the walls, the overhang
    // and the blocks), without the ground it stands on.
    static unsigned occluderMask();

    // Build the scenes' objects; the caller's scene build wraps them (creation steps wait
    // for the whole scene). Each returns the root of its scenery.
    static engine::GameObject& buildRide(engine::Scene& scene);
    static engine::GameObject& buildShowroom(engine::Scene& scene);
    // The run report's "bikeCamera": the motorbike camera's view ("TPS", "FIXED",
    // "CINEMATIC"), cycle position, field of view, orbit offsets and the path its camera
    // took; null in a scene without that camera.
    static nlohmann::json report(const engine::Scene& scene);
};

inline constexpr const char* kBikeSceneName = "bike";
inline constexpr const char* kShowroomSceneName = "showroom";

}  // namespace content
