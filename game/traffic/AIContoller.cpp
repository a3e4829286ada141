/*
 * Publishes itself as the shared manager on creation, withdraws on destruction, and in between
 * measures the frame rate and draws it with the population counts. The label layout is computed
 * apart from the drawing, from the screen width alone.
 */
#include "game/traffic/AIContoller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"

namespace game {

void AIContoller::awake() {
    // Without the on-foot camera this throws before the manager is registered.
    player = playerCamera->transform();
    manager = this;
}

void AIContoller::onDestroy() {
    // Clears the registration only if it is still its own, so a manager registered later stays in
    // place.
    if (manager.get() == this) manager = nullptr;
}

void AIContoller::update() {
    // A frame of no time (a paused or stalled clock) says nothing about the rate.
    const float dt = time().unscaledDeltaTime();
    // A step of 0.02 s shows as 50; a zero step keeps the previous value.
    if (dt > 0) frameRate_ = 1.0f / dt;
}

std::array<AIContoller::StatusLabel, 3> AIContoller::statusLabels(float screenWidth) const {
    const engine::NumberFormat& f = numberFormat ? *numberFormat : engine::NumberFormat::user();
    // Anchored to the right edge: a 1920 px screen gives 1920 - 400 - 10 = 1510.
    const float x = screenWidth - kLabelWidth - kRightMargin;
    const auto rect = [&](int line) { return engine::GuiRect{x, kLabelTops[size_t(line)], kLabelWidth, kLabelHeight}; };
    return {{
        {rect(0), "Max Vehicles: " + f.integer(currentVehicles) + "/" + f.integer(maxVehicles)},
        {rect(1), "Max Humans: " + f.integer(currentHumans) + "/" + f.integer(maxHumans)},
        {rect(2), "FPS: " + f.fixed(frameRate_, 1)},
    }};
}

void AIContoller::onGUI() {
    if (!showStatus) return;
    engine::GuiStyle style = engine::Gui::labelStyle();
    style.fontSize = kFontSize;
    engine::Gui::setColor(engine::Vec4(1, 1, 1, 1));
    for (const StatusLabel& l : statusLabels(float(input().screenWidth()))) engine::Gui::label(l.rect, l.text, style);
}

}  // namespace game
