/*
 * Names the content's layers and builds bit masks from their numbers, bit n standing for layer n.
 */
#include "content/models/ContentLayers.h"

#include "engine/core/Layers.h"

namespace content {

void ContentLayers::define() {
    engine::Layers::define(kGround, "Ground");
    engine::Layers::define(kBuildings, "Buildings");
    engine::Layers::define(kVehicle, "Vehicle");
    engine::Layers::define(kHuman, "Human");
    engine::Layers::define(kRagdoll, "Ragdoll");
    engine::Layers::define(kProps, "Props");
    engine::Layers::define(kMap, "Map");
}

uint32_t ContentLayers::groundMask() {
    // Bits 8, 9, 13 and 4 give 0x2310. Vehicles and humans are left out, so they don't count as
    // ground.
    return (1u << kGround) | (1u << kBuildings) | (1u << kProps) | (1u << kWater);
}

uint32_t ContentLayers::gameplayCameraMask() { return engine::Layers::kAll & ~(1u << kMap); }

}  // namespace content
