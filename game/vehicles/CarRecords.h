#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace engine {
class AudioClip;
class AudioSource;
class Light;
class WheelCollider;
}  // namespace engine

namespace game {

// The designer records of a car's controller (VehicleControl). Distances are in world
// units, angles in degrees, speeds in the car's speed measure (velocity length x 2.7).
// Handles marked required are used without a test: a missing one aborts the controller's
// step with one logged line (see engine::Required).

// The four wheel models and which axles the engine drives. The models are expected to be
// direct children of the car's root, so that their local heights and those of the wheel
// collider objects share one frame.
struct ConnectWheel {
    bool frontWheelDrive = true;
    engine::Required<engine::Transform> frontRight;
    engine::Required<engine::Transform> frontLeft;
    bool backWheelDrive = true;
    engine::Required<engine::Transform> backRight;
    engine::Required<engine::Transform> backLeft;
};

// Size, mass and suspension travel of all four wheels; read by the start step only,
// except `Distance`, which also sets the hanging height of an airborne wheel's model.
struct WheelSetting {
    float Radius = 0.4f;    // wheel collider radius
    float Weight = 1000;    // kg, wheel collider mass
    float Distance = 0.2f;  // suspension travel
};

struct CarWheels {
    ConnectWheel wheels;
    WheelSetting setting;
};

// Brake and reverse lights; either list may be empty, but every entry is required.
struct CarLights {
    std::vector<engine::Required<engine::Light>> brakeLights;
    std::vector<engine::Required<engine::Light>> reverseLights;
};

// The car's audio sources. `horn` is optional; the door sounds are played by car entry.
struct CarSounds {
    engine::Required<engine::AudioSource> IdleEngine;  // pitch and volume follow the engine
    engine::Required<engine::AudioSource> crash;       // played when a collision begins
    engine::Ref<engine::AudioSource> horn;             // handed to the AIVehicle at start
    engine::Required<engine::AudioSource> nitro;       // boost
    engine::Required<engine::AudioSource> closeDoor;
    engine::Required<engine::AudioSource> openDoor;
};

// The template of the per-wheel particle-and-sound object, made on a wheel's first ground
// contact. Unset: the car shows no wheel particles and plays no wheel sounds.
struct CarParticles {
    engine::TemplateRef brakeParticlePerfab;
};

// One kind of ground under a wheel, matched by the ground collider's object tag.
struct HitGround {
    std::string tag = "street";
    // Particles and rolling sound run whenever the speed is above 5 and the hand brake is off.
    bool grounded = false;
    std::shared_ptr<const engine::AudioClip> brakeSound;   // while skidding or braking
    std::shared_ptr<const engine::AudioClip> groundSound;  // while rolling
    engine::Vec4 brakeColor{0, 0, 0, 0};                   // particle start colour, rgba 0..1
};

struct CarSetting {
    bool showNormalGizmos = false;             // draw the body and centre-of-mass markers
    engine::Ref<engine::Transform> carSteer;   // steering-wheel model (optional)
    // Surface records; must be set (it may be empty) when a particle template is set.
    std::optional<std::vector<HitGround>> hitGround;
    float springs = 25000;                     // N/m, suspension spring of every wheel
    float dampers = 1500;                      // N*s/m, suspension damper of every wheel
    float carPower = 120;                      // torque base without boost
    float shiftPower = 150;                    // torque base while boosting
    float brakePower = 8000;                   // N*m, brake torque of a braked wheel
    engine::Vec3 shiftCentre{0, -0.8f, 0};     // centre of mass, car's local space
    float maxSteerAngle = 25;                  // front wheel lock; also the speed scale of
                                               // the steering reduction
    float shiftDownRPM = 1500;                 // the automatic gearbox shifts down below this
    float shiftUpRPM = 2500;                   // ... and up above this
    float idleRPM = 500;
    float stiffness = 2;                       // friction stiffness before the grip divisor
    bool automaticGear = true;
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // ratios; entry 0 is reverse; required non-empty
    float LimitBackwardSpeed = 60;             // no engine torque in reverse at or above this
    float LimitForwardSpeed = 220;             // no engine torque forward at or above this
};

// The controller's run-time record of one wheel.
struct WheelData {
    engine::Required<engine::Transform> wheelModel;  // spun, steered and moved by the controller
    engine::Required<engine::WheelCollider> collider;
    engine::Vec3 startPosition{0};  // local position of the collider object at creation
    float spinAngle = 0;            // degrees, 0..360
    float modelSteerAngle = 0;      // degrees, smoothed toward the collider's steer angle
    float maxSteer = 0;             // degrees; 0 for the back wheels
    bool drive = false;
    float colliderBaseY = 0;        // local height of the collider object at creation: the
                                    // highest a wheel model is moved to
    // The model's turn and pose as last written, so that a wheel at rest (a parked car's)
    // is not worked out and written again every step.
    float spinWritten = 0, steerWritten = 0;
    engine::Vec3 positionWritten{0};
    engine::Quat rotationWritten{0, 0, 0, 0};
};

}  // namespace game
