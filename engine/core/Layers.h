#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The project's 32 named layers. 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water" and 5 "UI" exist from the start; the game names the rest at start-up.
class Layers {
public:
    static constexpr int kCount = 32;
    // -1 when no layer has that name.
    static int nameToLayer(std::string_view name);
    static std::string layerToName(int layer);  // "" when unnamed
    // Names a layer; false for an index out of range or a name already used elsewhere.
    static bool define(int layer, std::string_view name);
    // Mask of the named layers; unknown names are skipped.
    static uint32_t mask(std::initializer_list<std::string_view> names);
    // Every layer but "Ignore Raycast".
    static uint32_t defaultRaycastMask();
    static constexpr uint32_t kAll = 0xffffffffu;
};

}  // namespace engine
