#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

namespace game {

// The on-screen driving controls of the touch control mode: binds the scene's buttons to
// the input hub's handlers at start. Held controls send their command while held and let
// go of it on release: accelerate 1 / 0, brake and reverse -1 / 0, left and right steer
// -1 / 1 (both held, or neither: 0), hand brake and boost true / false. Get in, get out
// and jump act once per press. Every button is optional.
//
// The handlers reach the hub through GameControl::manager; while there is none a press is
// ignored (logged once). Buttons set after start are not bound.
class TouchDrivingControls : public engine::Component {
public:
    engine::Ref<engine::Button> accelerate;
    engine::Ref<engine::Button> brakeReverse;
    engine::Ref<engine::Button> left;
    engine::Ref<engine::Button> right;
    engine::Ref<engine::Button> handBrake;
    engine::Ref<engine::Button> boost;
    engine::Ref<engine::Button> getIn;
    engine::Ref<engine::Button> getOut;
    engine::Ref<engine::Button> jump;

    void start() override;

private:
    void steer();
};

}  // namespace game
