/*
 * Keeps one process-wide table of layer names and turns names into indices and bit masks. Each
 * access to the table takes its mutex.
 */
#include "engine/core/Layers.h"

#include <array>
#include <mutex>

namespace engine {

namespace {
struct Table {
    std::mutex mutex;
    std::array<std::string, Layers::kCount> names{};
    Table() {
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
    }
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

int Layers::nameToLayer(std::string_view name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Unnamed slots hold empty strings, so an empty name would otherwise match layer 3.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (t.names[i] == name) return i;
    return -1;
}

std::string Layers::layerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.names[layer];
}

bool Layers::define(int layer, std::string_view name) {
    if (layer < 0 || layer >= kCount || name.empty()) return false;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Skipping the layer itself lets it be given its own name again. Check and write share one
    // lock, so two threads cannot both claim a name.
    for (int i = 0; i < kCount; ++i)
        if (i != layer && t.names[i] == name) return false;
    t.names[layer] = std::string(name);
    return true;
}

uint32_t Layers::mask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    // No lock is held here, since nameToLayer() takes it and std::mutex is not recursive. "Water"
    // and "UI" give 16 | 32 = 48.
    for (auto n : names) {
        const int l = nameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

uint32_t Layers::defaultRaycastMask() { return ~(1u << 2); }

}  // namespace engine
