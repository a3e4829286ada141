#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/vehicles/WheelEffects.h"
#include "game/vehicles/CarRecords.h"
#include "game/vehicles/RestRecord.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class RigidBody;
class WheelCollider;
struct WheelHit;
}  // namespace engine

namespace game {

class AIVehicle;

// The controller of a four-wheeled car, the player's and the traffic's alike. It sits on
// the car's root object beside the car's RigidBody and its AIVehicle, whose occupancy
// state `vehicleStatus` says where the commands come from (the input hub GameControl
// while `Player`, the traffic driver's AIAccel/AISteer/AIBrake while `AI`, all zero while
// `EmptyOn`, kept while `EmptyOff`). It never writes that state.
//
// At start it raises the car by one unit and builds one WheelCollider per wheel model.
// Every physics step it turns the commands into motor torque, brake torque, grip and
// steering on those colliders, runs the automatic gearbox, the boost and the speed
// limits, and keeps the lights, wheel models, wheel particles and engine sound in line.
// A parked car comes to rest once its body sleeps, nobody is at the wheel (`EmptyOff`),
// its throttle and hand brake are released and a step changed nothing it reads or leaves
// (or two steps, the second undoing what the first did to the wheel models);
// from then on its physics steps only ease the engine's revs on (and put back the wheel
// models whose heights swing by a rounding step between two poses), until its body wakes
// (hit, pushed), its occupancy state changes, the car, a wheel model or the steering wheel
// is moved or destroyed, one of its public values is set or the controller is disabled
// (the car's poses are followed through a move journal). What other code writes into its wheel
// colliders, wheel sounds or particles while it rests is written over at its next worked
// out step, as the next step would have done at once.
// Every frame it mutes a parked car, switches the traffic driver on or off, publishes its
// gear state to the AIVehicle while the player drives and reads the manual gear keys
// ("page up", "page down").
//
// Designer values go in the public records before the start step; `carWheels.setting`
// reaches the colliders only there. A missing required reference (see CarRecords.h, the
// AIVehicle and the rigid body, an empty `carSetting.gears`, GameControl::manager while
// the player drives) aborts the current step with one logged line; the next step tries
// again. Main thread only.
class VehicleControl : public engine::Component {
public:
    static constexpr int kWheelCount = 4;  // records: front right, front left, back right, back left
    static constexpr float kSpeedFactor = 2.7f;  // speed = velocity length (m/s) x this

    engine::Required<AIVehicle> aiVehicle;  // found at start
    CarWheels carWheels;
    CarLights carLights;
    CarSounds carSounds;
    CarParticles carParticles;
    CarSetting carSetting;

    float steerInput = 0;       // -1..1, with the sign of the steering input
    float accel = 0;            // -1..1; negative is back or brake
    bool brake = false;         // hand brake
    bool shiftAllowed = false;  // the boost may be used
    float curTorque = 100;      // torque base of this step
    float powerShift = 100;     // boost reserve, 0..100
    bool shift = false;         // boost command
    float speed = 0;
    float lastSpeed = -10;      // speed of the previous physics step
    bool unmutePending = true;  // unmute engine and boost the first time the car is not parked
    std::array<float, 22> efficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1,
                                          1,    0.95f, 0.8f, 0.7f,  0.6f, 0.5f,  0.45f, 0.4f,
                                          0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
    float efficiencyTableStep = 250;  // RPM width of one band of efficiencyTable
    float nextShiftTime = 0;          // level time (s) before which shifting does nothing
    int currentGear = 0;              // index into carSetting.gears; 0 is reverse
    bool NeutralGear = true;
    float motorRPM = 0;
    bool Backward = false;            // reverse driving: in gear 0 the throttle is mirrored
    float wantedRPM = 0;              // smoothed wheel RPM that the throttle asks for
    float lockedWheelAngle = 0;       // spin angle held on the models while braked
    float slip = 0;                   // grip divisor with impactSlip
    float impactSlip = 0;             // extra grip loss after a collision, 0..10
    std::array<engine::Ref<engine::GameObject>, kWheelCount> wheelParticles;
    engine::Vec3 steerRestAngles{0};  // local Euler angles of carSetting.carSteer at start
    engine::Required<engine::RigidBody> body;  // found at start

    // One gear up (automatic gearbox, "page up" in a manual car). Does nothing before the
    // level time reaches nextShiftTime or in the top gear; an accepted shift blocks every
    // further shift for 1 s.
    void ShiftUp();
    // One gear down; nothing from reverse. An accepted shift blocks shifting for 0.1 s.
    void ShiftDown();

    // A parked car at rest skips its physics steps: its body sleeps, nobody drives it and
    // its last step changed nothing (see fixedUpdate).
    bool resting() const { return resting_; }

    // The wheel records built at start (empty before), in record order.
    const std::vector<WheelData>& wheels() const { return wheelData; }

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDisable() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onCollisionStay(const engine::Collision& collision) override;
    void onDrawGizmos() override;

private:
    // What a step works on, each reference resolved once.
    struct StepParts {
        AIVehicle* ai = nullptr;
        engine::RigidBody* body = nullptr;
        engine::AudioSource* nitro = nullptr;
        engine::AudioSource* engineSource = nullptr;  // null in a physics step of a car without one
        std::array<engine::Transform*, kWheelCount> models{};        // physics step only
        std::array<engine::WheelCollider*, kWheelCount> colliders{};  // physics step only
    };

    // The physics step: at rest (see fixedUpdate) it is skipped.
    void step(const StepParts& parts);
    bool mayComeToRest(const AIVehicle& ai, const engine::RigidBody& rb) const;
    bool stillAtRest();
    bool wheelsStill(const StepParts& parts) const;
    void comeToRest();
    void leaveRest();
    bool watchRest();
    void unwatchRest();
    bool posesAlive();
    StepParts restFrameParts();
    void swingWheels();
    void easeRevsAtRest();
    void recordOwn(RestRecord& r) const;
    template <class Sink>
    void addPublicValues(Sink& sink) const;
    void recordSettled(RestRecord& r, const StepParts& parts) const;
    void recordModels(RestRecord& r, const StepParts& parts) const;
    WheelData BuildWheel(engine::Transform& wheelModel, float maxSteer, bool drive);
    // Throws MissingReference for the first required reference that is missing, before the
    // step changes anything. The physics step's lights land in stepLights_.
    StepParts requireForStep(bool physicsStep);
    void readCommands(AIVehicle& ai);
    void steerWheel();
    void easeWantedRPM();
    // The engine's revs follow the driven wheels' mean rate `wheelRPM` through the gear.
    void easeMotorRPM(float wheelRPM);
    void automaticGearbox();
    void updateLights();  // on stepLights_
    void wheelBrakesAndGrip(int index, WheelData& w, engine::WheelCollider& c);
    void wheelFriction(engine::WheelCollider& c) const;
    bool boosting() const;
    // One pass of the boost; false when a further pass in the same step would change nothing.
    bool boost(engine::AudioSource& nitro, float dt);
    // The car's up axis and world x scale, read once per physics step.
    struct CarFrame {
        engine::Vec3 up;
        float scaleX;
    };
    void wheelModelAndEffects(int index, WheelData& w, engine::Transform& model, engine::WheelCollider& c, float rpm,
                              float dt, const CarFrame& car);
    void wheelEffects(int index, const engine::WheelHit& hit, float dt);
    float engineTorque() const;
    void torqueAndSteering(WheelData& w, engine::WheelCollider& c, float rpm, float torque);
    void engineSound(engine::AudioSource* source);
    static float steerDivisor(float speed, float maxSteerAngle);

    float frictionStiffness() const;
    float enginePitch() const;
    int torqueBand() const;

    std::vector<WheelData> wheelData;
    // The brake lights, then the reverse lights, as this physics step resolved them (none
    // while the car is parked and switched off).
    std::vector<engine::Light*> stepLights_;
    std::array<WheelEffects, kWheelCount> wheelEffects_;
    // What the wheels' own handles (the wheel records' models and colliders, the wheel
    // effects' sound and particles) resolved to, kept while no object or component anywhere
    // has been destroyed since: only this controller sets those handles.
    struct WheelTargets {
        engine::Transform* model = nullptr;
        engine::WheelCollider* collider = nullptr;
        engine::AudioSource* sound = nullptr;
        engine::ParticleSystem* particles = nullptr;
    };
    std::array<WheelTargets, kWheelCount> wheelTargets_{};
    std::optional<uint64_t> wheelTargetsAt_;  // engine::handleReleases() when resolved; none: resolve again
    // At rest: engine::handleReleases() when the wheel models and steering wheel were last
    // found alive (none: look again).
    std::optional<uint64_t> posesAliveAt_;
    // At rest: a frame's parts as last looked up, the handles they came from and
    // engine::handleReleases() then (none: look them up again).
    struct RestFrame {
        struct Handles {
            engine::Ref<AIVehicle> ai;
            engine::Ref<engine::RigidBody> body;
            engine::Ref<engine::AudioSource> engine, nitro;
        };
        StepParts parts;
        Handles handles;
        std::optional<uint64_t> at;
    };
    RestFrame restFrame_;
    bool wheelTargetsKept() const { return wheelTargetsAt_ == engine::handleReleases(); }
    // The steering wheel's angles and turn as last written, so that an unchanged one is not
    // worked out and written again every step (a parked car's).
    engine::Vec3 steerAnglesWritten_{0};
    engine::Quat steerRotationWritten_{0, 0, 0, 0};
    // At rest: a parked car whose body sleeps and whose last step changed nothing it reads
    // or leaves skips its steps while nothing that step reads changes (see stillAtRest).
    bool resting_ = false;
    int restRetry_ = 0;       // physics steps before the next look at whether the car rests
    // At rest, the moves of the car, its wheel models and steering wheel and their
    // ancestors (all of them watched).
    engine::MoveJournal restMoves_;
    std::vector<engine::Ref<engine::Transform>> restWatched_;
    RestRecord restOwn_;      // the controller's own values at rest
    // At rest: the revs (motorRPM, wantedRPM) as the last easing left them, and whether
    // it left them unchanged.
    bool revsStill_ = false;
    std::array<float, 2> stillRevs_{};
    RestRecord restBefore_, restAfter_, restModelsBefore_, restModelsAfter_;
    // A wheel model's pose as this physics step wrote it, to the bit.
    struct ModelWrite {
        bool written = false;
        engine::Vec3 position{0};
        engine::Quat turn{1, 0, 0, 0};
    };
    std::array<ModelWrite, kWheelCount> stepWrites_;
    // A car at rest whose wheel models swing between two poses: the step from each pose to
    // the other, as the wheel records and the models' writes it left.
    struct Swing {
        std::vector<WheelData> wheels;
        std::array<ModelWrite, kWheelCount> writes;
    };
    struct RestCycle {
        bool pending = false;  // the last step changed only the wheel models
        bool resting = false;  // at rest, swinging
        int next = 0;          // the swing the next step makes
        RestRecord settled, modelsBefore, modelsAfter;  // of the last step, while pending
        std::array<Swing, 2> swings;
    };
    RestCycle cycle_;
    // Turns worked out again only when their angles change (bit for bit): each wheel
    // model's steer turn, and the steering wheel's turn by its rest angles.
    struct AxisTurn {
        bool known = false;
        float degrees = 0;
        engine::Quat turn{1, 0, 0, 0};
    };
    std::array<AxisTurn, kWheelCount> wheelSteerTurns_;
    struct RestTurn {
        bool known = false;
        engine::Vec2 angles{0};
        engine::Quat turn{1, 0, 0, 0};
    };
    RestTurn steerRestTurn_;
};

}  // namespace game
