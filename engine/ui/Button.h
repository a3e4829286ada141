#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/ImageWidget.h"

namespace engine {

// A control that is held while a pointer presses it: press handlers run when it goes
// down, release handlers when it comes up, whether the pointer is lifted (inside or
// outside), the button is hidden or disabled while held, or a script releases it. So a
// command bound to it never stays on. Click handlers run after the release handlers, only
// when the last pointer is lifted over the button (or a script releases it): a thumb that
// slides off before lifting cancels the click.
class Button : public ImageWidget {
public:
    using Handler = std::function<void()>;

    // The name scripts use ("ui click NAME"); the object's name when empty.
    std::string buttonName;
    // When set, the button's held state is also this virtual button of Input.
    std::string virtualButton;
    // Multiplies `color` while held.
    Vec4 pressedTint{0.75f, 0.75f, 0.75f, 1};
    // A button that is not interactable ignores presses (a held one still gets its release).
    bool interactable = true;

    void addPressHandler(Handler h) { onPress_.push_back(std::move(h)); }
    void addReleaseHandler(Handler h) { onRelease_.push_back(std::move(h)); }
    void addClickHandler(Handler h) { onClick_.push_back(std::move(h)); }

    const std::string& name() const;
    bool held() const { return !holders_.empty(); }
    // A pointer (or a script, UiSystem::kScriptPointer) presses or lets go. The first
    // press and the last release run the handlers; `inside` says whether it was lifted
    // over the button.
    void press(int pointerId);
    void release(int pointerId, bool inside = true);

    bool interactive() const override { return true; }
    void pointerPressed(const Pointer& p) override { press(p.id); }
    void pointerReleased(const Pointer& p, bool inside) override { release(p.id, inside); }
    void pointerLost(int pointerId) override { release(pointerId, false); }
    void draw(UiDrawContext& context) override;

protected:
    void becameHidden() override;

private:
    void run(const std::vector<Handler>& handlers);
    std::vector<Handler> onPress_, onRelease_, onClick_;
    std::set<int> holders_;
};

}  // namespace engine
