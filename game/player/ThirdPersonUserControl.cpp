/*
 * Feeds player input to the character motor in two stages. The frame step only latches jump
 * requests; the physics step reads the axes and keys, builds a world-space direction from the
 * camera and passes it on together with the latch. Start must run first, since it finds both the
 * camera and the motor.
 */
#include "game/player/ThirdPersonUserControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/player/GameControl.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kFlatForwardEpsilon = 0.00001f;
constexpr float kWalkScale = 0.5f;
}  // namespace

void ThirdPersonUserControl::start() {
    if (engine::Camera* camera = engine::Camera::main(scene()))
        cameraTransform = camera->transform();
    else
        engine::Log::warning(kNoCameraWarning);
    motor = gameObject().getComponent<ThirdPersonCharacter>();
}

void ThirdPersonUserControl::update() {
    // Polling stops while a request waits. Otherwise, in simple mode, the next frame's false would
    // overwrite the latch before a physics step had used it.
    if (jumpRequested) return;
    switch (GameControl::manager->controlMode) {
        case ControlMode::touch:
            if (GameControl::jump) {
                jumpRequested = true;
                GameControl::jump = false;
            }
            break;
        case ControlMode::simple: jumpRequested = input().getButtonDown("Jump"); break;
        default: break;
    }
}

void ThirdPersonUserControl::fixedUpdate() {
    const engine::Input& in = input();
    switch (GameControl::manager->controlMode) {
        case ControlMode::touch:
            horizontalInput = in.getAxis("HorizontalJoystick");
            verticalInput = in.getAxis("VerticalJoystick");
            break;
        case ControlMode::simple:
            horizontalInput = in.getAxis("Horizontal");
            verticalInput = in.getAxis("Vertical");
            break;
        default: break;
    }
    const bool crouch = in.getKey(engine::Key::C);

    if (engine::Transform* cam = cameraTransform.get()) {
        const Vec3 f = cam->forward();
        const Vec3 flat(f.x, 0, f.z);
        const float length = glm::length(flat);
        // A camera looking straight up or down has almost no horizontal part to normalize, so
        // forward input then adds nothing. Otherwise the pitch is removed: forward (0, -0.6, 0.8)
        // flattens to length 0.8 and becomes (0, 0, 1), so tilting the camera does not slow the
        // walk.
        cameraForwardFlat = length > kFlatForwardEpsilon ? flat / length : Vec3(0);
        moveVector = verticalInput * cameraForwardFlat + horizontalInput * cam->right();
    } else {
        moveVector = verticalInput * math::kForward + horizontalInput * math::kRight;
    }
    if (in.getKey(engine::Key::LeftShift)) moveVector *= kWalkScale;

    motor->Move(moveVector, crouch, jumpRequested);
    // Cleared even if the motor did not jump, so a press in mid-air is dropped and not saved for
    // the landing.
    jumpRequested = false;
}

}  // namespace game
