#pragma once

#include <cstdint>

namespace content {

// The layers that the city and the models put their objects on, so that cameras, wheel
// casts and probes can mask them. "Water" (4) and "Ignore Raycast" (2, the triggers) are
// the engine's own.
struct ContentLayers {
    static constexpr int kGround = 8;     // "Ground": roads, pavements, parks, beaches, the track
    static constexpr int kBuildings = 9;  // "Buildings"
    static constexpr int kVehicle = 10;   // "Vehicle": car and bike bodies
    static constexpr int kHuman = 11;     // "Human": the player, companion and pedestrians
    static constexpr int kRagdoll = 12;   // "Ragdoll": limb bodies of the figures
    static constexpr int kProps = 13;     // "Props": lamp posts, trees, ramps
    static constexpr int kMap = 14;       // "Map": the map plane and the player's marker, seen by the map cameras only
    static constexpr int kWater = 4;      // "Water"
    static constexpr int kTrigger = 2;    // "Ignore Raycast": entry and boarding triggers

    // Names the layers above; safe to call more than once. Call before building scenes.
    static void define();
    // Everything a vehicle's wheels and a walker's feet stand on.
    static uint32_t groundMask();
    // Every layer but "Map": what the gameplay cameras draw.
    static uint32_t gameplayCameraMask();
};

}  // namespace content
