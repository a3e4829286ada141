#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Gui.h"
#include "engine/ui/NumberFormat.h"

namespace engine {
class Transform;
}

namespace game {

class PlayerCamera;
class VehicleCamera;

// The scene's one population manager: the caps and live counts of spawned traffic and
// pedestrians, the templates they are made from, both cameras and the reference point
// `player` (the object carrying the on-foot camera, which therefore follows the player
// in and out of vehicles). The spawner, culling, traffic, vehicle entry and the HUD read
// and write its fields; it only registers itself and draws a status overlay.
//
// `playerCamera` must be set before creation ends (build the manager inside a build
// scope): without it `manager` is not set. `manager` is cleared when the manager goes.
class AIContoller : public engine::Component {
public:
    static constexpr float kLabelWidth = 400;   // px
    static constexpr float kLabelHeight = 50;   // px
    static constexpr float kRightMargin = 10;   // px from the screen's right edge
    static constexpr float kFontSize = 40;      // px
    static constexpr std::array<float, 3> kLabelTops{120, 170, 220};  // px from the top

    static inline engine::Required<AIContoller> manager;

    bool showStatus = true;
    int32_t maxVehicles = 8;
    int32_t maxHumans = 8;
    engine::Required<VehicleCamera> vehicleCamera;
    engine::Required<PlayerCamera> playerCamera;
    std::vector<engine::TemplateRef> vehiclesPrefabs;
    std::vector<engine::TemplateRef> humansPrefabs;
    int32_t currentVehicles = 0;
    int32_t currentHumans = 0;
    engine::Ref<engine::Transform> player;
    // How the overlay writes its numbers; empty: the user's locale.
    std::optional<engine::NumberFormat> numberFormat;

    struct StatusLabel {
        engine::GuiRect rect;
        std::string text;
    };
    // The three overlay lines for a screen `screenWidth` pixels wide, as onGUI draws them.
    std::array<StatusLabel, 3> statusLabels(float screenWidth) const;
    float frameRate() const { return frameRate_; }

    void awake() override;
    void update() override;
    void onGUI() override;
    void onDestroy() override;

private:
    float frameRate_ = 0;  // frames per second, as the overlay shows it
};

}  // namespace game
