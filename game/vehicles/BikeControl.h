#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/vehicles/WheelEffects.h"
#include "game/vehicles/BikeRecords.h"

namespace engine {
class ParticleSystem;
class RigidBody;
struct WheelHit;
}  // namespace engine

namespace game {

class AIVehicle;

// The controller of a motorbike, the player's and the traffic's alike. It sits on the
// bike's root object beside the bike's RigidBody and its AIVehicle, whose occupancy state
// `vehicleStatus` says where the commands come from (the input hub GameControl while
// `Player`, the traffic driver's AIAccel/AISteer/AIBrake while `AI`, all zero while
// `EmptyOn`, kept while `EmptyOff`). It never writes that state.
//
// At start it builds one WheelCollider for each wheel, in the bike's middle plane. Every
// physics step it turns the commands into motor torque, brake torque, grip and steering
// on those colliders (gearbox, reverse, hand brake on the back wheel, boost, speed
// limits), moves the axle models with the suspension and runs the wheels' particles,
// sounds and skid-mark feeders; with both wheels in the air it pulls the bike down. Every
// frame it mutes a parked bike, links the traffic driver, reads the manual gear keys,
// turns the handlebar, leans the body model into the steering, lifts the front while
// boosting and holds the physical bike at roll 0 (180 upside down): the body is frozen
// about its forward axis, so the bike never falls over by itself while not `crash`ed.
//
// Designer values go in the public records before the start step; the suspension and
// friction values reach the colliders only there. A missing required reference (see
// BikeRecords.h, the AIVehicle and the rigid body, an empty `bikeSetting.gears`,
// GameControl::manager while the player rides) aborts the current step with one logged
// line; the next step tries again. Main thread only.
class BikeControl : public engine::Component {
public:
    static constexpr int kWheelCount = 2;        // records: 0 front, 1 back
    static constexpr float kSpeedFactor = 2.7f;  // speed = velocity length (m/s) x this
    static constexpr float kMaxRPM = 5500;
    static constexpr float kOverRevRPM = 5200;   // where the engine falls back to above kMaxRPM
    static constexpr float kAirbornePush = 10000;  // N down per wheel while both are in the air
    static constexpr float kIdleBrake = 3000;    // N*m on a wheel with the throttle closed
    static constexpr float kLimitBrake = 2000;   // N*m on the back wheel over the speed limit
    // Share of what a tyre passes at its present load that the engine's drive and its
    // braking with the throttle closed may ask of a wheel on the ground (the boost's extra
    // torque raises the drive's share in proportion). More only spins or locks the wheel,
    // and a spinning or locked tyre holds nothing sideways: the bike would slew round
    // under throttle, or slide straight on when it is closed.
    static constexpr float kTyreShare = 0.7f;

    engine::Required<AIVehicle> aiVehicle;  // found at start
    bike::BikeWheels bikeWheels;
    bike::BikeLights bikeLights;
    bike::BikeSounds bikeSounds;
    bike::BikeParticles bikeParticles;
    std::array<engine::Ref<engine::GameObject>, 4> wheelParticles;  // 0 front, 1 back; 2, 3 stay empty
    bike::BikeSetting bikeSetting;
    engine::Quat steerRestRotation{1, 0, 0, 0};  // local rotation of the handlebar at start

    bool grounded = true;     // the back wheel touched the ground in the last physics step
    float leanAngle = 0;      // degrees, roll of the body model
    bool crash = false;       // the bike lies crashed: free rotation, wheel models' colliders on
    float steer = 0;          // -1 (left) .. 1 (right)
    bool brake = false;       // hand brake
    float slip = 0;           // grip divisor of the back wheel
    bool Backward = false;    // reverse driving: in gear 0 the throttle is mirrored
    float steer2 = 0;         // degrees, smoothed steering angle that the lean follows
    float accel = 0;          // -1..1; negative is back or brake
    bool shiftAllowed = false;  // the boost may be used
    float curTorque = 100;    // torque base of this step
    float powerShift = 100;   // boost reserve, 0..100
    bool shift = false;       // boost command
    float rollBase = 0;       // 180 while the bike lies upside down, else 0
    float speed = 0;
    // Engine torque factor by RPM band; an empty table gives factor 1.
    std::vector<float> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1,   1,    0.95f, 0.8f,
                                       0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250;  // RPM width of one band of efficiencyTable
    float nextShiftTime = 0;          // level time (s) before which shifting does nothing
    bool soundsMuted = true;          // unmute engine and boost the first time the bike is not parked
    int currentGear = 0;              // index into bikeSetting.gears; 0 is reverse
    bool NeutralGear = true;
    float motorRPM = 0;
    float wantedRPM = 0;              // smoothed wheel RPM that the throttle asks for
    float lockedWheelAngle = 0;       // spin angle held on the wheel models while braked
    engine::Required<engine::RigidBody> body;  // found at start
    bool shifting = false;            // the boost is active in this physics step
    float wheelieAngle = 0;           // degrees the body model's front is lifted
    engine::Quat bodyRotation{0, 0, 0, 0};
    engine::Quat rollCorrection{0, 0, 0, 0};

    // One gear up (automatic gearbox, "page up" on a manual bike): nothing before the level
    // time reaches nextShiftTime or in the top gear; manual order reverse, neutral, 1, 2...
    // An accepted shift blocks every further shift for 1 s.
    void ShiftUp();
    // One gear down; nothing from reverse. An accepted shift blocks shifting for 0.1 s.
    void ShiftDown();

    // The wheel records built at start (empty before): front, back.
    const std::vector<bike::WheelData>& wheels() const { return wheelData; }
    // The back wheel's friction stiffness for the present grip divisor.
    float gripStiffness() const;
    // The most torque the engine drives or idle-brakes the wheel `c` with: kTyreShare of
    // what its tyre passes at the load of its last contact; without contact no limit.
    float tyreReach(const engine::WheelCollider& c) const;
    // Torque factor of the present engine RPM.
    float efficiency() const;

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onDrawGizmos() override;

private:
    bike::WheelData BuildWheel(engine::Transform& wheelModel, engine::Transform& axle, bool drive, float maxSteer);
    // Throws MissingReference for the first required reference that is missing, before the
    // step changes anything.
    void requireForStep(bool physicsStep) const;
    void readCommands();
    void automaticGearbox();
    void updateLights();
    void wheelBrakesAndGrip(int index, bike::WheelData& w, engine::WheelCollider& c);
    void boost(float dt);
    void wheelContact(int index, bike::WheelData& w, engine::WheelCollider& c, float dt);
    void wheelEffects(int index, const engine::WheelHit& hit, float dt);
    void torqueAndSteering(bike::WheelData& w, engine::WheelCollider& c, float torque);
    void engineSound();
    float steerDivisor() const;
    float enginePitch() const;

    std::vector<bike::WheelData> wheelData;
    std::array<WheelEffects, kWheelCount> wheelEffects_;
};

}  // namespace game
