#pragma once

#include <optional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// An on-screen stick: the pointer's offset from the centre of the widget, over half its
// smaller side, is the stick's value (-1..1 on each axis, within the unit circle; right
// and up positive). It publishes the two values as virtual axes of Input while held,
// and 0 once released or hidden. The movement stick uses the default names; the camera
// stick sets "Camera X" and "Camera Y".
class Joystick : public Widget {
public:
    std::string horizontalAxis = "HorizontalJoystick";
    std::string verticalAxis = "VerticalJoystick";
    float deadZone = 0.1f;             // fraction of the radius that reads 0
    Vec4 knobColor{1, 1, 1, 0.85f};
    float knobSize = 0.4f;             // fraction of the base's diameter

    Joystick() { color = Vec4(1, 1, 1, 0.35f); }

    Vec2 value() const { return value_; }
    bool held() const { return holder_.has_value(); }

    bool interactive() const override { return true; }
    void pointerPressed(const Pointer& p) override;
    void pointerMoved(const Pointer& p) override;
    void pointerReleased(const Pointer& p, bool inside) override;
    void pointerLost(int pointerId) override;
    void draw(UiDrawContext& context) override;

protected:
    void becameHidden() override { reset(); }

private:
    void follow(Vec2 position);
    void publish();
    void reset();
    Vec2 value_{0};
    std::optional<int> holder_;
};

}  // namespace engine
