#pragma once

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "game/vehicles/CarRecords.h"

namespace engine {
class AudioSource;
class Light;
class WheelCollider;
}  // namespace engine

namespace game::bike {

// The designer records of a motorbike's controller (BikeControl). Distances are in world
// units, angles in degrees, speeds in the bike's speed measure (velocity length x 2.7).
// Handles marked required are used without a test: a missing one aborts the controller's
// step with one logged line (see engine::Required).

// The wheel and axle models. The wheel models carry colliders of their own, switched on
// only while the bike lies crashed.
struct ConnectWheel {
    engine::Required<engine::Transform> wheelFront;
    engine::Required<engine::Transform> wheelBack;
    engine::Required<engine::Transform> AxleFront;  // moved up and down with the suspension
    engine::Required<engine::Transform> AxleBack;
};

// Size, mass and suspension travel of both wheels.
struct WheelSetting {
    float Radius = 0.3f;    // wheel collider radius
    float Weight = 1000;    // kg, wheel collider mass
    float Distance = 0.2f;  // suspension travel; also the axle models' range round their start height
};

struct BikeWheels {
    ConnectWheel wheels;
    WheelSetting setting;
};

// The brake lights; the list may be empty, but every entry is required.
struct BikeLights {
    std::vector<engine::Required<engine::Light>> brakeLights;
};

// The bike's audio sources; `horn` is optional.
struct BikeSounds {
    engine::Required<engine::AudioSource> IdleEngine;  // pitch and volume follow the engine
    engine::Ref<engine::AudioSource> horn;             // handed to the AIVehicle at creation
    engine::Required<engine::AudioSource> crash;       // played when the bike meets water
    engine::Required<engine::AudioSource> nitro;       // boost
};

// The template of the per-wheel particle-and-sound object, made on a wheel's first ground
// contact. Unset: the bike shows no wheel particles and plays no wheel sounds.
struct BikeParticles {
    engine::TemplateRef brakeParticlePrefab;
};

struct BikeSetting {
    bool showNormalGizmos = false;  // draw the body and centre-of-mass markers
    // Surface records; must be set (it may be empty) when a particle template is set.
    std::optional<std::vector<HitGround>> hitGround;
    engine::Required<engine::Transform> MainBody;  // body model, tilted for wheelie and lean
    engine::Required<engine::Transform> bikeSteer;  // handlebar model, turned with the front wheel
    float maxWheelie = 40;      // degrees, largest wheelie
    float speedWheelie = 30;    // rate of the wheelie
    float slipBrake = 3;        // grip divisor the back wheel approaches on the hand brake with throttle
    float springs = 35000;      // N/m, suspension spring of both wheels
    float dampers = 4000;       // N*s/m, suspension damper of both wheels
    float bikePower = 120;      // torque base without boost
    float shiftPower = 150;     // torque base while boosting
    float brakePower = 8000;    // N*m, brake torque of a braked wheel
    engine::Vec3 shiftCentre{0, -0.6f, 0};  // centre of mass, bike's local space
    float maxSteerAngle = 30;   // front wheel lock; also the speed scale of the steering reduction
    float maxTurn = 1.5f;       // lean per degree of smoothed steering, from speed 100 up
    float shiftDownRPM = 1500;  // the automatic gearbox shifts down below this
    float shiftUpRPM = 4000;    // ... and up above this
    float idleRPM = 700;
    float stiffness = 1;        // friction stiffness before the grip divisor
    bool automaticGear = true;
    std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // ratios; entry 0 is reverse; required non-empty
    float LimitBackwardSpeed = 60;  // no engine torque in gear 0 at or above this
    float LimitForwardSpeed = 220;  // no engine torque in a forward gear at or above this
};

// The controller's run-time record of one wheel.
struct WheelData {
    engine::Required<engine::Transform> wheelModel;  // spun by the controller
    engine::Required<engine::Transform> axle;        // moved with the suspension
    engine::Required<engine::WheelCollider> collider;
    engine::Vec3 startPosition{0};  // local position of the axle model at creation
    float spinAngle = 0;            // degrees, 0..360
    float maxSteer = 0;             // degrees; 0 for the back wheel
    bool drive = false;             // the engine drives it: the back wheel
};

}  // namespace game::bike
