/*
 * Tracks which pointers hold a button and runs its handlers when that set gains its first id or
 * loses its last. Presses and releases in between only change the set. Hiding drops all ids at
 * once and counts as a release without a click. The virtual button is switched before the handlers
 * run.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

const std::string& Button::name() const { return buttonName.empty() ? gameObject().name() : buttonName; }

void Button::run(const std::vector<Handler>& handlers) {
    // Copy: a handler may add handlers.
    const auto list = handlers;
    for (const Handler& h : list) {
        try {
            h();
        } catch (const std::exception& e) {
            Log::error("ui: a handler of button '" + name() + "' failed: " + e.what());
        }
    }
}

void Button::press(int pointerId) {
    if (!interactable || !isActiveAndEnabled()) return;
    const bool first = holders_.empty();
    holders_.insert(pointerId);
    if (!first) return;
    if (!virtualButton.empty()) input().setVirtualButton(virtualButton, true);
    run(onPress_);
}

void Button::release(int pointerId, bool inside) {
    // After becameHidden() has emptied the set, a late lift erases nothing and stops here, so
    // release handlers don't run twice.
    if (holders_.erase(pointerId) == 0 || !holders_.empty()) return;
    if (!virtualButton.empty()) input().setVirtualButton(virtualButton, false);
    run(onRelease_);
    if (inside) run(onClick_);
}

void Button::becameHidden() {
    if (holders_.empty()) return;
    holders_.clear();
    if (!virtualButton.empty()) input().setVirtualButton(virtualButton, false);
    run(onRelease_);
}

void Button::draw(UiDrawContext& context) {
    // Without restoring `color`, the tint would compound on each held draw: 1, 0.75, 0.5625.
    const Vec4 normal = color;
    if (held()) color *= pressedTint;
    ImageWidget::draw(context);
    color = normal;
}

}  // namespace engine
