#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

class ThirdPersonCharacter;

// Turns the player's input into Move calls on the ThirdPersonCharacter of the same
// object, relative to the main camera so that pushing forward walks away from it.
// `simple` mode reads "Horizontal", "Vertical" and the "Jump" button; `touch` mode the
// on-screen joystick ("HorizontalJoystick", "VerticalJoystick") and GameControl::jump.
// C crouches and left Shift walks in both modes.
//
// A jump is latched in the frame step and handed to the motor by the next physics step,
// so a press between two physics steps is never lost, nor taken twice.
class ThirdPersonUserControl : public engine::Component {
public:
    static constexpr const char* kNoCameraWarning =
        "Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", "
        "for camera-relative controls.";

    engine::Required<ThirdPersonCharacter> motor;
    engine::Ref<engine::Transform> cameraTransform;  // the main camera's, when there was one at start
    engine::Vec3 cameraForwardFlat{0};
    engine::Vec3 moveVector{0};
    bool jumpRequested = false;
    float horizontalInput = 0;
    float verticalInput = 0;

    void start() override;
    void update() override;
    void fixedUpdate() override;
};

}  // namespace game
