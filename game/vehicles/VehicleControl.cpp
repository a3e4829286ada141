#include "game/vehicles/VehicleControl.h"

#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelHit.h"
#include "engine/render/Gizmos.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/Gearbox.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {

// Grip divisor used when slip + impactSlip is 0 or less (a wheel whose slip was never
// eased, e.g. the hand brake held from the first step): the smallest divisor the grip
// easing itself aims at, at standstill.
constexpr float kMinGripDivisor = 0.01f;

constexpr float kLightOn = 8;         // intensity of a lit brake or reverse light
constexpr float kLightRate = 0.5f;    // intensity change per physics step
constexpr float kEngineBrake = 1000;  // N*m on every wheel with the throttle released
constexpr float kLimitBrake = 2000;   // N*m on a driven wheel over its gear's speed limit
constexpr float kAirbornePush = 5000; // N down per wheel off the ground
// m/s of fall beyond which the push stops: it holds the car down over crests and hops, but
// never speeds up a fall, so a car that leaves the ground falls under gravity alone.
constexpr float kAirbornePushFallLimit = 10;
constexpr float kMaxRPM = 5500;
constexpr float kOverRevRPM = 5200;   // where the engine falls back to above kMaxRPM

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

bool isBackWheel(int index) { return index >= 2; }

// math::euler(spin, steer, 0) from the turn about the up axis by the steer angle, worked
// out without the turn about the forward axis (the unit turn it multiplies by is kept, so
// the result is the same to the bit).
engine::Quat wheelTurn(float spin, const engine::Quat& steerTurn) {
    static const engine::Quat noRoll = glm::angleAxis(0.0f, math::kForward);
    return steerTurn * glm::angleAxis(spin * math::kDeg2Rad, math::kRight) * noRoll;
}

// Grip easing of the braking case: slow while rolling, quicker near standstill.
float easeSlipToward1(float slip, float speed) {
    return math::lerp(slip, 1.0f, speed > 1 ? 0.002f : 0.02f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up

WheelData VehicleControl::BuildWheel(engine::Transform& wheelModel, float maxSteer, bool drive) {
    engine::GameObject& o =
        scene().createObject(wheelModel.gameObject().name() + "WheelCollider", &transform());
    o.setLayer(gameObject().layer());
    o.transform().setPositionAndRotation(wheelModel.position(), transform().rotation());
    WheelData w;
    w.wheelModel = &wheelModel;
    w.collider = &o.addComponent<engine::WheelCollider>();
    w.drive = drive;
    w.colliderBaseY = o.transform().localPosition().y;
    w.maxSteer = maxSteer;
    w.startPosition = o.transform().localPosition();
    return w;
}

void VehicleControl::start() {
    // Every required reference of the set-up is read before anything changes, so that a
    // car with a missing one is left as the scene made it.
    AIVehicle* ai = gameObject().getComponent<AIVehicle>();
    engine::RigidBody* rb = gameObject().getComponent<engine::RigidBody>();
    if (ai == nullptr) throw engine::MissingReference("aiVehicle (no AIVehicle on the car)");
    if (rb == nullptr) throw engine::MissingReference("body (no RigidBody on the car)");
    const ConnectWheel& cw = carWheels.wheels;
    engine::Transform& fr = cw.frontRight.require();
    engine::Transform& fl = cw.frontLeft.require();
    engine::Transform& br = cw.backRight.require();
    engine::Transform& bl = cw.backLeft.require();
    for (const auto& l : carLights.brakeLights) l.require();
    for (const auto& l : carLights.reverseLights) l.require();

    transform().setPosition(transform().position() + Vec3(0, 1, 0));
    aiVehicle = ai;
    body = rb;
    if (carSounds.horn) ai->horn = carSounds.horn;
    if (ai->vehicleStatus == VehicleStatus::EmptyOff) {
        unmutePending = true;
        for (const auto& l : carLights.brakeLights) l->setEnabled(false);
        for (const auto& l : carLights.reverseLights) l->setEnabled(false);
    } else {
        unmutePending = false;
    }
    if (carSetting.automaticGear) NeutralGear = false;

    wheelData.clear();
    wheelTargetsAt_.reset();
    wheelData.push_back(BuildWheel(fr, carSetting.maxSteerAngle, cw.frontWheelDrive));
    wheelData.push_back(BuildWheel(fl, carSetting.maxSteerAngle, cw.frontWheelDrive));
    wheelData.push_back(BuildWheel(br, 0, cw.backWheelDrive));
    wheelData.push_back(BuildWheel(bl, 0, cw.backWheelDrive));

    if (engine::Transform* steer = carSetting.carSteer.get()) steerRestAngles = steer->localEulerAngles();

    const WheelSetting& ws = carWheels.setting;
    for (WheelData& w : wheelData) {
        engine::WheelCollider& c = *w.collider;
        c.setSuspensionDistance(ws.Distance);
        engine::SuspensionSpring spring = c.suspensionSpring();
        spring.spring = carSetting.springs;
        spring.damper = carSetting.dampers;
        c.setSuspensionSpring(spring);
        c.setRadius(ws.Radius);
        c.setMass(ws.Weight);
        engine::WheelFrictionCurve fwd = c.forwardFriction();
        fwd.asymptoteValue = 5000;
        fwd.extremumSlip = 2;
        fwd.asymptoteSlip = 20;
        fwd.stiffness = carSetting.stiffness;
        c.setForwardFriction(fwd);
        engine::WheelFrictionCurve side = c.sidewaysFriction();
        side.asymptoteValue = 7500;
        side.asymptoteSlip = 2;
        side.stiffness = carSetting.stiffness;
        c.setSidewaysFriction(side);
    }
}

VehicleControl::StepParts VehicleControl::requireForStep(bool physicsStep) {
    StepParts parts;
    AIVehicle& ai = aiVehicle.require();
    parts.ai = &ai;
    parts.body = &body.require();
    // The physics step skips the engine sound without a source; the frame step mutes it.
    parts.engineSource = physicsStep ? carSounds.IdleEngine.get() : &carSounds.IdleEngine.require();
    parts.nitro = &carSounds.nitro.require();
    if (carSetting.gears.empty()) throw engine::MissingReference("carSetting.gears (empty)");
    if (currentGear < 0 || size_t(currentGear) >= carSetting.gears.size())
        throw engine::MissingReference("carSetting.gears[currentGear] (gear " +
                                       std::to_string(currentGear) + " is not in the list)");
    if (!physicsStep) return parts;
    if (wheelData.size() != size_t(kWheelCount))
        throw engine::MissingReference("wheelData (the start step did not build the wheels)");
    if (!wheelTargetsKept()) {
        wheelTargetsAt_.reset();
        for (size_t i = 0; i < wheelData.size(); ++i) {
            WheelTargets& t = wheelTargets_[i];
            t.model = &wheelData[i].wheelModel.require();
            t.collider = &wheelData[i].collider.require();
            t.sound = wheelEffects_[i].sound.get();
            t.particles = wheelEffects_[i].particles.get();
        }
        wheelTargetsAt_ = engine::handleReleases();
    }
    for (size_t i = 0; i < wheelData.size(); ++i) {
        parts.models[i] = wheelTargets_[i].model;
        parts.colliders[i] = wheelTargets_[i].collider;
    }
    stepLights_.clear();
    if (ai.vehicleStatus != VehicleStatus::EmptyOff) {
        for (const auto& l : carLights.brakeLights) stepLights_.push_back(&l.require());
        for (const auto& l : carLights.reverseLights) stepLights_.push_back(&l.require());
    }
    if (carParticles.brakeParticlePerfab && !carSetting.hitGround)
        throw engine::MissingReference("carSetting.hitGround (needed with a wheel particle template)");
    if (ai.vehicleStatus == VehicleStatus::Player &&
        (carWheels.wheels.frontWheelDrive || carWheels.wheels.backWheelDrive))
        GameControl::manager.require();
    return parts;
}

// ---------------------------------------------------------------------------------------
// Frame step and gears

void VehicleControl::update() {
    const StepParts parts = resting_ ? restFrameParts() : requireForStep(false);
    AIVehicle& ai = *parts.ai;
    engine::AudioSource& engineSource = *parts.engineSource;
    engine::AudioSource& nitroSource = *parts.nitro;
    if (ai.vehicleStatus == VehicleStatus::EmptyOff) {
        engineSource.setMute(true);
        nitroSource.setMute(true);
    } else if (unmutePending) {
        engineSource.setMute(false);
        nitroSource.setMute(false);
        unmutePending = false;
    }

    if (ai.vehicleStatus == VehicleStatus::AI) {
        ai.AIActive = true;
        return;
    }
    ai.AIActive = false;
    if (ai.vehicleStatus != VehicleStatus::Player) return;
    ai.automaticGear = carSetting.automaticGear;
    ai.neutralGear = NeutralGear;
    ai.currentGear = currentGear;
    ai.motorRPM = motorRPM;
    ai.powerShift = powerShift;
    if (!carSetting.automaticGear) {
        if (input().getKeyDown(engine::Key::PageUp)) ShiftUp();
        if (input().getKeyDown(engine::Key::PageDown)) ShiftDown();
    }
}

void VehicleControl::ShiftUp() {
    Gearbox{currentGear, NeutralGear, nextShiftTime, int(carSetting.gears.size()), carSetting.automaticGear}.shiftUp(
        time().timeSinceLevelLoad());
}

void VehicleControl::ShiftDown() {
    Gearbox{currentGear, NeutralGear, nextShiftTime, int(carSetting.gears.size()), carSetting.automaticGear}.shiftDown(
        time().timeSinceLevelLoad());
}

// ---------------------------------------------------------------------------------------
// Contacts and markers

namespace {
VehicleControl* carOf(const engine::Collision& c) {
    if (c.gameObject == nullptr) return nullptr;
    engine::Transform* root = c.gameObject->transform().root();
    return root != nullptr ? root->gameObject().getComponent<VehicleControl>() : nullptr;
}
}  // namespace

void VehicleControl::onCollisionEnter(const engine::Collision& collision) {
    engine::AudioSource& crash = *carSounds.crash;
    engine::RigidBody& rb = *body;
    if (!crash.isPlaying()) {
        // The car's own speed as this step found it, before the solver met the obstacle:
        // the velocity left once a wall has stopped the car says nothing of the blow.
        crash.setVolume(math::clamp(speed / kSpeedFactor / 10.0f, 0.1f, 1.0f));
        crash.play();
    }
    if (collision.collider == nullptr || !collision.collider->gameObject().compareTag("Water")) return;
    VehicleControl* other = carOf(collision);
    if (other == nullptr) return;
    other->impactSlip = std::min(finiteOr0(glm::length(collision.relativeVelocity)), 10.0f);
    const Vec3 w = rb.angularVelocity();
    rb.setAngularVelocity({-0.5f * w.x, 0.5f * w.y, -0.5f * w.z});
    const Vec3 v = rb.velocity();
    rb.setVelocity({v.x, 0.5f * v.y, v.z});
}

void VehicleControl::onCollisionStay(const engine::Collision& collision) {
    if (VehicleControl* other = carOf(collision)) other->impactSlip = 2;
}

void VehicleControl::onDrawGizmos() {
    // The game has no separate editor: the marker view (--markers), the only caller of
    // this hook, stands in for it.
    if (!carSetting.showNormalGizmos) return;
    const engine::Transform& t = transform();
    engine::Gizmos::setMatrix(math::trs(t.position(), t.rotation(), t.lossyScale()));
    engine::Gizmos::setColor({1, 0, 0, 0.5f});
    engine::Gizmos::drawCube(Vec3(0, 1 / 1.5f, 0), Vec3(2.5f, 2, 6));  // the body
    const float sx = t.lossyScale().x;
    if (sx != 0) engine::Gizmos::drawSphere(carSetting.shiftCentre / sx, 0.2f);  // centre of mass
}

// ---------------------------------------------------------------------------------------
// Physics step

void VehicleControl::step(const StepParts& parts) {
    stepWrites_ = {};
    AIVehicle& ai = *parts.ai;
    engine::RigidBody& rb = *parts.body;
    const float dt = time().fixedDeltaTime();
    const std::vector<float>& gears = carSetting.gears;
    // The forces added below change the velocity only in the physics step.
    const Vec3 velocity = rb.velocity();

    speed = finiteOr0(glm::length(velocity) * kSpeedFactor);
    ai.vehicleSpeed = speed;
    if (speed < lastSpeed - 10 && slip < 10) slip = lastSpeed / 15;
    lastSpeed = speed;
    if (impactSlip != 0) impactSlip = math::moveTowards(impactSlip, 0.0f, 0.1f);
    rb.setCenterOfMass(carSetting.shiftCentre);

    readCommands(ai);
    if (!carWheels.wheels.frontWheelDrive && !carWheels.wheels.backWheelDrive) accel = 0;
    steerWheel();
    if (carSetting.automaticGear) automaticGearbox();

    if (speed < 1) Backward = true;
    if (currentGear == 0 && Backward) {
        // A released throttle stays as it is (mirrored, a zero would flip between +0 and
        // -0 at every step of a car standing in reverse).
        if (speed < gears[0] * -10) {
            if (accel != 0) accel = -accel;
        } else {
            Backward = false;
        }
    }
    if (ai.vehicleStatus != VehicleStatus::EmptyOff) updateLights();
    easeWantedRPM();

    const CarFrame frame{transform().up(), transform().lossyScale().x};
    float rpmSum = 0;
    int driven = 0;
    // The wheels turn only in the physics step: each one's rate is read once here.
    std::array<float, kWheelCount> rpm{};
    for (int i = 0; i < kWheelCount; ++i) {
        WheelData& w = wheelData[size_t(i)];
        engine::WheelCollider& c = *parts.colliders[size_t(i)];
        rpm[size_t(i)] = c.rpm();
        if (w.drive) {
            rpmSum += NeutralGear || (brake && currentGear <= 1) ? carSetting.idleRPM * accel
                                                                 : rpm[size_t(i)];
            ++driven;
        }
        wheelBrakesAndGrip(i, w, c);
        wheelFriction(c);
        wheelModelAndEffects(i, w, *parts.models[size_t(i)], c, rpm[size_t(i)], dt, frame);
        if (!c.isGrounded() && velocity.y > -kAirbornePushFallLimit) rb.addForce(Vec3(0, -kAirbornePush, 0));
    }

    // The boost is worked out once per wheel (as the game always did), on nothing the
    // wheels' own work reads or writes; once a pass changes nothing, neither would the rest.
    for (int pass = 0; pass < kWheelCount && boost(*parts.nitro, dt); ++pass) {
    }

    const float wheelRPM = driven > 1 ? rpmSum / float(driven) : rpmSum;
    easeMotorRPM(wheelRPM);

    const float torque = engineTorque();
    for (size_t i = 0; i < wheelData.size(); ++i)
        torqueAndSteering(wheelData[i], *parts.colliders[i], rpm[i], torque);
    if (ai.vehicleStatus != VehicleStatus::EmptyOff) engineSound(parts.engineSource);
}

void VehicleControl::easeWantedRPM() { wantedRPM = accel * kMaxRPM * 0.1f + wantedRPM * 0.9f; }

void VehicleControl::easeMotorRPM(float wheelRPM) {
    motorRPM = finiteOr0(motorRPM * 0.95f + std::abs(wheelRPM * carSetting.gears[size_t(currentGear)]) * 0.05f);
    if (motorRPM > kMaxRPM) motorRPM = kOverRevRPM;
}

void VehicleControl::steerWheel() {
    engine::Transform* steer = carSetting.carSteer.get();
    if (steer == nullptr) return;
    // The same turn written again would leave the same rotation: only a changed one (of
    // the command or of the rest angles) is written, bit for bit, so that a -0 input is
    // not taken for +0.
    const Vec3 angles = steerRestAngles + Vec3(0, 0, steerInput * -120);
    if (sameBits(angles, steerAnglesWritten_) && sameBits(steer->localRotation(), steerRotationWritten_)) return;
    // math::euler(angles): the turn about up and right (the rest angles, the same every
    // step) multiplies first, so it is kept for the next turn.
    const engine::Vec2 rest{angles.x, angles.y};
    if (!steerRestTurn_.known || !sameBits(rest, steerRestTurn_.angles)) {
        steerRestTurn_.angles = rest;
        steerRestTurn_.turn = math::angleAxis(rest.y, math::kUp) * math::angleAxis(rest.x, math::kRight);
        steerRestTurn_.known = true;
    }
    steer->setLocalRotation(steerRestTurn_.turn * math::angleAxis(angles.z, math::kForward));
    steerAnglesWritten_ = angles;
    steerRotationWritten_ = steer->localRotation();
}

void VehicleControl::readCommands(AIVehicle& ai) {
    switch (ai.vehicleStatus) {
        case VehicleStatus::Player: {
            if (!carWheels.wheels.frontWheelDrive && !carWheels.wheels.backWheelDrive) break;
            const GameControl& hub = *GameControl::manager;
            if (hub.controlMode == ControlMode::touch) {
                accel = GameControl::accelFwd != 0 ? GameControl::accelFwd : GameControl::accelBack;
                steerInput = math::moveTowards(steerInput, finiteOr0(GameControl::steerAmount), 0.07f);
                brake = GameControl::brake;
                shift = GameControl::shift;
            } else if (hub.controlMode == ControlMode::simple) {
                const engine::Input& in = input();
                steerInput = math::moveTowards(steerInput, in.getAxis("Horizontal"), 0.1f);
                accel = in.getAxis("Vertical");
                brake = in.getButton("Jump");
                shift = in.getKey(engine::Key::LeftShift) || in.getKey(engine::Key::RightShift);
            }
            break;
        }
        case VehicleStatus::AI:
            steerInput = ai.AISteer;
            accel = ai.AIAccel;
            brake = ai.AIBrake;
            break;
        case VehicleStatus::EmptyOn:
            steerInput = 0;
            accel = 0;
            brake = false;
            shift = false;
            break;
        case VehicleStatus::EmptyOff:
            break;
    }
    // Commands come from handlers and other components: a NaN must not reach the wheels.
    accel = finiteOr0(accel);
    steerInput = finiteOr0(steerInput);
}

void VehicleControl::automaticGearbox() {
    if (currentGear == 0 && accel > 0) {
        if (speed < 5) ShiftUp();
    } else if (currentGear == 1 && accel < 0) {
        if (speed < 5) ShiftDown();
    } else if (motorRPM > carSetting.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        ShiftUp();
    } else if (motorRPM < carSetting.shiftDownRPM && currentGear >= 2) {
        ShiftDown();
    }
}

void VehicleControl::updateLights() {
    // A light at its target (most of the time) is left as it is.
    auto fade = [](engine::Light& l, float target) {
        const float intensity = math::moveTowards(l.intensity(), target, kLightRate);
        if (!sameBits(intensity, l.intensity())) l.setIntensity(intensity);
        if (const bool lit = l.intensity() != 0; l.enabled() != lit) l.setEnabled(lit);
    };
    const float brakeTarget = brake || accel < 0 || speed < 1 ? kLightOn : 0.0f;
    const float reverseTarget = speed > 2 && currentGear == 0 ? kLightOn : 0.0f;
    const size_t brakeLights = carLights.brakeLights.size();
    for (size_t i = 0; i < stepLights_.size(); ++i) fade(*stepLights_[i], i < brakeLights ? brakeTarget : reverseTarget);
}

void VehicleControl::wheelBrakesAndGrip(int index, WheelData& w, engine::WheelCollider& c) {
    if (accel >= 0 && !brake) {
        c.setBrakeTorque(accel == 0 || NeutralGear ? kEngineBrake : 0.0f);
        const float target = speed <= 0 ? 0.01f : speed <= 100 ? 1.5f : std::abs(steerInput) + 1;
        slip = math::lerp(slip, target, 0.02f);
        lockedWheelAngle = w.spinAngle;
    } else if (accel < 0) {
        slip = easeSlipToward1(slip, speed);
        wantedRPM = 0;
        c.setBrakeTorque(carSetting.brakePower);
        w.spinAngle = lockedWheelAngle;
    } else if (isBackWheel(index)) {
        // The hand brake: back wheels only; the front ones keep last step's brake torque.
        slip = accel > 0 ? math::lerp(slip, 5.0f, accel * 0.01f) : easeSlipToward1(slip, speed);
        wantedRPM = 0;
        c.setBrakeTorque(carSetting.brakePower);
        w.spinAngle = lockedWheelAngle;
    }
}

float VehicleControl::frictionStiffness() const {
    float divisor = slip + impactSlip;
    if (!(divisor > 0)) divisor = kMinGripDivisor;
    return carSetting.stiffness / divisor;
}

void VehicleControl::wheelFriction(engine::WheelCollider& c) const {
    // Once the grip has settled (and the steering is held) the curves come out as they
    // are: the same curve is not checked and written again.
    const float stiffness = frictionStiffness();
    engine::WheelFrictionCurve fwd = c.forwardFriction();
    fwd.asymptoteValue = 5000;
    fwd.extremumSlip = 2;
    fwd.asymptoteSlip = 20;
    fwd.stiffness = stiffness;
    if (!sameBits(fwd, c.forwardFriction())) c.setForwardFriction(fwd);
    engine::WheelFrictionCurve side = c.sidewaysFriction();
    side.stiffness = stiffness;
    side.extremumSlip = std::abs(steerInput) + 0.3f;
    side.extremumValue = math::clamp(side.extremumValue * speed / 50, 1, 3);
    if (!sameBits(side, c.sidewaysFriction())) c.setSidewaysFriction(side);
}

bool VehicleControl::boosting() const {
    return shift && currentGear >= 2 && speed > 50 && shiftAllowed && std::abs(steerInput) < 0.2f;
}

bool VehicleControl::boost(engine::AudioSource& nitro, float dt) {
    if (boosting()) {
        if (powerShift == 0) shiftAllowed = false;
        powerShift = math::moveTowards(powerShift, 0.0f, 10 * dt);
        nitro.setVolume(math::lerp(nitro.volume(), 1.0f, 10 * dt));
        if (!nitro.isPlaying()) nitro.play();
        curTorque = powerShift > 0 ? carSetting.shiftPower : carSetting.carPower;
        return true;
    }
    if (powerShift > 20) shiftAllowed = true;
    nitro.setVolume(math::moveTowards(nitro.volume(), 0.0f, 2 * dt));
    if (nitro.volume() == 0) nitro.stop();
    powerShift = math::moveTowards(powerShift, 100.0f, 5 * dt);
    curTorque = carSetting.carPower;
    // Silent, stopped and with a full reserve, a further pass would do the same again
    // (unless this one allowed the boost).
    return boosting() || nitro.volume() != 0 || powerShift != 100.0f;
}

void VehicleControl::wheelModelAndEffects(int index, WheelData& w, engine::Transform& model, engine::WheelCollider& c,
                                          float rpm, float dt, const CarFrame& car) {
    const float spin = finiteOr0(w.spinAngle + dt * rpm * 360 / 60);
    // Within one turn already, the wrap gives the angle back unchanged.
    w.spinAngle = spin > 0 && spin < 360 ? spin : math::repeat(spin, 360);
    w.modelSteerAngle = math::lerp(w.modelSteerAngle, c.steerAngle(), 0.1f);
    const Vec3 local = model.localPosition();
    float y = local.y;

    if (std::optional<engine::WheelHit> hit = c.groundHit()) {
        if (carParticles.brakeParticlePerfab) wheelEffects(index, *hit, dt);
        // A car (or wheel) scaled to nothing has no height to measure in its own frame.
        // The model's world position is read before its new rotation is written: turning
        // it about its own centre does not move it.
        if (car.scaleX != 0 && model.localScale().x != 0) {
            const float d = glm::dot(model.position() - hit->point, car.up) / car.scaleX;
            y = math::clamp(y - (d - c.radius()), -10, w.colliderBaseY);
        }
    } else {
        engine::ParticleSystem* ps = wheelTargetsKept() ? wheelTargets_[size_t(index)].particles
                                                        : wheelEffects_[size_t(index)].particles.get();
        if (ps != nullptr) ps->setEmitting(false);
        y = w.startPosition.y - carWheels.setting.Distance;
    }
    // The same turn and height written again would leave the same pose (bit for bit): only
    // a changed one, or one that someone else moved, is written.
    const Vec3 position{local.x, y, local.z};
    if (sameBits(w.spinAngle, w.spinWritten) && sameBits(w.modelSteerAngle, w.steerWritten) &&
        sameBits(position, w.positionWritten) && sameBits(local, w.positionWritten) &&
        sameBits(model.localRotation(), w.rotationWritten))
        return;
    // The steer turn changes only while the wheel is steered (never on the back axle).
    AxisTurn& steerTurn = wheelSteerTurns_[size_t(index)];
    if (!steerTurn.known || !sameBits(w.modelSteerAngle, steerTurn.degrees)) {
        steerTurn.degrees = w.modelSteerAngle;
        steerTurn.turn = glm::angleAxis(w.modelSteerAngle * math::kDeg2Rad, math::kUp);
        steerTurn.known = true;
    }
    const engine::Quat turn = wheelTurn(w.spinAngle, steerTurn.turn);
    model.setLocalPositionAndRotation(position, turn);
    stepWrites_[size_t(index)] = {true, position, turn};
    w.spinWritten = w.spinAngle;
    w.steerWritten = w.modelSteerAngle;
    w.positionWritten = model.localPosition();
    w.rotationWritten = model.localRotation();
}

void VehicleControl::wheelEffects(int index, const engine::WheelHit& hit, float dt) {
    engine::Ref<engine::GameObject>& slot = wheelParticles[size_t(index)];
    WheelEffects& fx = wheelEffects_[size_t(index)];
    WheelTargets& targets = wheelTargets_[size_t(index)];
    if (!slot.isSet()) {
        const engine::Transform& model = *wheelData[size_t(index)].wheelModel;
        slot = &fx.make(*this, *carParticles.brakeParticlePerfab, model.position(), "VehicleControl");
        targets.sound = fx.sound.get();
        targets.particles = fx.particles.get();
    }
    const bool kept = wheelTargetsKept();
    engine::AudioSource* source = kept ? targets.sound : fx.sound.get();
    engine::ParticleSystem* ps = kept ? targets.particles : fx.particles.get();
    if (source == nullptr) return;  // the object was destroyed by someone else

    const float sideSlip = std::abs(hit.sidewaysSlip);
    bool surfaceEmits = false;
    const engine::GameObject* ground = hit.collider != nullptr ? &hit.collider->gameObject() : nullptr;
    for (const HitGround& h : *carSetting.hitGround) {
        if (ground == nullptr || !ground->compareTag(h.tag)) continue;
        surfaceEmits = h.grounded;
        if ((brake || sideSlip > 0.5f) && speed > 1)
            source->setClip(h.brakeSound);
        else if (source->clip() != h.groundSound && !source->isPlaying())
            source->setClip(h.groundSound);
        if (ps != nullptr && !sameBits(ps->startColor(), h.brakeColor)) ps->setStartColor(h.brakeColor);
    }

    const bool skid = (brake || sideSlip > 0.6f) && speed > 1;
    if (surfaceEmits && speed > 5 && !brake) {
        if (ps != nullptr) ps->setEmitting(true);
        source->setVolume(0.2f);
        if (!source->isPlaying()) source->play();
    } else if (skid && (accel < 0 || isBackWheel(index))) {
        if (!source->isPlaying()) source->play();
        if (ps != nullptr) ps->setEmitting(true);
        source->setVolume(0.3f);
    } else if (skid) {
        // A front wheel sliding under throttle keeps whatever it showed.
    } else {
        if (ps != nullptr) ps->setEmitting(false);
        source->setVolume(math::lerp(source->volume(), 0.0f, 10 * dt));
    }
}

int VehicleControl::torqueBand() const {
    const float band = motorRPM / efficiencyTableStep;
    if (!(efficiencyTableStep > 0) || !(band >= 0)) return 0;
    const int last = int(efficiencyTable.size()) - 1;
    return band >= float(last) ? last : int(band);
}

float VehicleControl::engineTorque() const {
    return carSetting.gears[size_t(currentGear)] * curTorque * efficiencyTable[size_t(torqueBand())];
}

float VehicleControl::steerDivisor(float speed, float maxSteerAngle) {
    // The lock falls with speed from speed maxSteerAngle on, to 1/maxSteerAngle of full
    // lock at most; a lock below 1 leaves the divisor at 1.
    return math::clamp(speed / maxSteerAngle, 1, std::max(maxSteerAngle, 1.0f));
}

void VehicleControl::torqueAndSteering(WheelData& w, engine::WheelCollider& c, float rpm, float torque) {
    if (w.drive) {
        if (std::abs(rpm) >= std::abs(wantedRPM) || brake || accel == 0 || NeutralGear) {
            c.setMotorTorque(0);
        } else if ((speed < carSetting.LimitForwardSpeed && currentGear > 0) ||
                   (speed < carSetting.LimitBackwardSpeed && currentGear == 0)) {
            c.setMotorTorque(c.motorTorque() * 0.9f + torque);
        } else {
            c.setMotorTorque(0);
            c.setBrakeTorque(kLimitBrake);
        }
    }
    // No lock at all: steering would turn the wrong way or divide by zero.
    const float target = carSetting.maxSteerAngle > 0 ? steerInput * w.maxSteer : 0.0f;
    if (brake || impactSlip > 2)
        c.setSteerAngle(math::lerp(c.steerAngle(), target, 0.02f));
    else if (carSetting.maxSteerAngle > 0)
        c.setSteerAngle(target / steerDivisor(speed, carSetting.maxSteerAngle));
    else
        c.setSteerAngle(0);
}

float VehicleControl::enginePitch() const {
    const float band = carSetting.shiftUpRPM - carSetting.idleRPM;
    if (band == 0) return 0.6f;
    return math::clamp(finiteOr0((motorRPM - carSetting.idleRPM) / band) * 0.5f + 0.6f, 0, 10);
}

void VehicleControl::engineSound(engine::AudioSource* source) {
    if (source == nullptr) return;
    source->setPitch(enginePitch());
    source->setVolume(math::moveTowards(source->volume(), std::abs(accel) + 0.5f, 0.01f));
}

}  // namespace game
