/*
 * Simulates a two-wheeled vehicle on two wheel colliders. start checks the references and builds
 * the wheels, front first. The physics step reads the commands, picks the gear, settles brakes,
 * grip, boost and suspension wheel by wheel, and then applies motor torque and steering. The frame
 * step reads the shift keys and poses the handlebar and the body. They share fields: speed and
 * shifting from the physics step shape the lean and the wheelie, and wheelieAngle from the frame
 * step decides whether the front wheel counts as touching the ground. Both steps check their
 * references before they change anything.
 */
#include "game/vehicles/BikeControl.h"

#include <cmath>
#include <limits>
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
#include "game/vehicles/WheelSkidmarks.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {

// Grip divisor used when `slip` is 0 or less (a divisor never eased yet, or one driven
// there by a hand-brake divisor of 0 or less): the back wheel then grips as it would
// with the smallest divisor the grip easing aims at.
constexpr float kMinGripDivisor = 0.01f;
constexpr float kLightOn = 8;  // intensity of a lit brake light

// Degrees of roll left uncorrected: float noise of a body frozen about its forward axis.
constexpr float kRollTolerance = 1e-3f;

// Turns NaN and infinity into 0. This matters most for values that feed back into themselves, such
// as motorRPM, where one bad reading would otherwise stay for good.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// A model turned to where it already is needs no new pose (nor its renderers new bounds).
void setLocalRotationIfChanged(engine::Transform& t, const engine::Quat& r) {
    if (t.localRotation() != glm::normalize(r)) t.setLocalRotation(r);
}

// Relies on the order in which start fills wheelData: 0 is the steered front wheel, 1 the driven
// back wheel.
bool isBackWheel(int index) { return index == 1; }

// "Turns toward" of the frame step: the angular difference brought into -180..180, of
// which the fraction (at most 1) is taken.
float turnToward(float current, float target, float fraction) {
    // From 350 to 10 the difference is 20 and not -340, so a fraction of 0.5 gives 360. The cap at
    // 1 keeps a long frame from overshooting the target.
    return current + math::deltaAngle(current, target) * std::min(fraction, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up

bike::WheelData BikeControl::BuildWheel(engine::Transform& wheelModel, engine::Transform& axle, bool drive,
                                  float maxSteer) {
    // The collider gets an object of its own under the bike instead of sitting on the wheel model:
    // the model is spun about its axle in the physics step, while the collider has to keep the
    // bike's orientation.
    engine::GameObject& o =
        scene().createObject(wheelModel.gameObject().name() + "WheelCollider", &transform());
    o.setLayer(gameObject().layer());
    o.transform().setPositionAndRotation(wheelModel.position(), transform().rotation());
    bike::WheelData w;
    w.drive = drive;
    w.wheelModel = &wheelModel;
    w.axle = &axle;
    w.collider = &o.addComponent<engine::WheelCollider>();
    w.maxSteer = maxSteer;
    // The axle's rest position; wheelContact lets the axle's height move by at most the suspension
    // distance to either side of it.
    w.startPosition = axle.localPosition();
    return w;
}

void BikeControl::start() {
    // Every required reference of the set-up is read before anything changes, so that a
    // bike with a missing one is left as the scene made it.
    AIVehicle* ai = gameObject().getComponent<AIVehicle>();
    engine::RigidBody* rb = gameObject().getComponent<engine::RigidBody>();
    if (ai == nullptr) throw engine::MissingReference("aiVehicle (no AIVehicle on the bike)");
    if (rb == nullptr) throw engine::MissingReference("body (no RigidBody on the bike)");
    const bike::ConnectWheel& cw = bikeWheels.wheels;
    engine::Transform& front = cw.wheelFront.require();
    engine::Transform& back = cw.wheelBack.require();
    engine::Transform& axleFront = cw.AxleFront.require();
    engine::Transform& axleBack = cw.AxleBack.require();
    engine::Transform& handlebar = bikeSetting.bikeSteer.require();
    for (const auto& l : bikeLights.brakeLights) l.require();

    // Neutral keeps the motor torque at 0 in torqueAndSteering, so an automatic bike has to start
    // out of it.
    if (bikeSetting.automaticGear) NeutralGear = false;
    aiVehicle = ai;
    if (bikeSounds.horn) ai->horn = bikeSounds.horn;
    if (ai->vehicleStatus == VehicleStatus::EmptyOff) {
        soundsMuted = true;
        for (const auto& l : bikeLights.brakeLights) l->setEnabled(false);
    } else {
        soundsMuted = false;
    }
    body = rb;
    // Kept so that update can turn the bar from its rest pose; turning it from its current pose
    // would add the angle up frame after frame.
    steerRestRotation = handlebar.localRotation();

    wheelData.clear();
    wheelData.push_back(BuildWheel(front, axleFront, false, bikeSetting.maxSteerAngle));
    wheelData.push_back(BuildWheel(back, axleBack, true, 0));
    for (bike::WheelData& w : wheelData) {
        engine::Transform& t = w.collider->transform();
        const Vec3 p = t.localPosition();
        // Moves the collider to the bike's centre line, whatever sideways offset the wheel model
        // has. Height and fore-and-aft position stay as they were.
        t.setLocalPosition({0, p.y, p.z});
    }

    const bike::WheelSetting& ws = bikeWheels.setting;
    for (bike::WheelData& w : wheelData) {
        engine::WheelCollider& c = *w.collider;
        c.setSuspensionDistance(ws.Distance);
        // The spring, like the friction curves below, is a local copy: it is read so that the
        // fields not set here keep their values, and a change takes effect only through the
        // setter.
        engine::SuspensionSpring spring = c.suspensionSpring();
        spring.spring = bikeSetting.springs;
        spring.damper = bikeSetting.dampers;
        c.setSuspensionSpring(spring);
        c.setRadius(ws.Radius);
        c.setMass(ws.Weight);
        engine::WheelFrictionCurve fwd = c.forwardFriction();
        fwd.asymptoteValue = 0.5f;
        fwd.extremumSlip = 0.4f;
        fwd.asymptoteSlip = 0.8f;
        // The front wheel keeps this stiffness. The back wheel's is replaced in each physics step
        // by gripStiffness.
        fwd.stiffness = bikeSetting.stiffness;
        c.setForwardFriction(fwd);
        engine::WheelFrictionCurve side = c.sidewaysFriction();
        side.asymptoteValue = 0.75f;
        side.extremumSlip = 0.2f;
        side.asymptoteSlip = 0.5f;
        side.stiffness = bikeSetting.stiffness;
        c.setSidewaysFriction(side);
    }
}

// Throws on the first missing reference. It must stay the first call of both steps, because the
// code after it dereferences these without further checks. Sound source and main body are needed
// by the frame step alone; wheels, lights, ground list and hub by the physics step alone.
void BikeControl::requireForStep(bool physicsStep) const {
    AIVehicle& ai = aiVehicle.require();
    body.require();
    // The physics step skips the engine sound without a source; the frame step mutes it.
    if (!physicsStep) {
        bikeSounds.IdleEngine.require();
        bikeSetting.MainBody.require();
    }
    bikeSounds.nitro.require();
    if (bikeSetting.gears.empty()) throw engine::MissingReference("bikeSetting.gears (empty)");
    if (!physicsStep) return;
    if (wheelData.size() != size_t(kWheelCount))
        throw engine::MissingReference("wheelData (the start step did not build the wheels)");
    for (const bike::WheelData& w : wheelData) {
        w.wheelModel.require();
        w.axle.require();
        w.collider.require();
    }
    // The lights are needed under the same condition under which fixedUpdate calls updateLights.
    if (ai.vehicleStatus != VehicleStatus::EmptyOff)
        for (const auto& l : bikeLights.brakeLights) l.require();
    // wheelEffects walks the ground list unchecked as soon as there is a particle template, so the
    // template makes the list compulsory.
    if (bikeParticles.brakeParticlePrefab && !bikeSetting.hitGround)
        throw engine::MissingReference("bikeSetting.hitGround (needed with a wheel particle template)");
    if (ai.vehicleStatus == VehicleStatus::Player) GameControl::manager.require();
}

// ---------------------------------------------------------------------------------------
// Frame step and gears

void BikeControl::update() {
    requireForStep(false);
    // A gear set from outside (or a list shortened by the designers) never indexes past
    // the ratios.
    currentGear = std::clamp(currentGear, 0, int(bikeSetting.gears.size()) - 1);
    AIVehicle& ai = *aiVehicle;
    engine::AudioSource& engineSource = *bikeSounds.IdleEngine;
    engine::AudioSource& nitroSource = *bikeSounds.nitro;
    if (ai.vehicleStatus == VehicleStatus::EmptyOff) {
        engineSource.setMute(true);
        nitroSource.setMute(true);
    } else if (soundsMuted) {
        engineSource.setMute(false);
        nitroSource.setMute(false);
        soundsMuted = false;
    }

    if (ai.vehicleStatus == VehicleStatus::AI) {
        ai.AIActive = true;
    } else {
        ai.AIActive = false;
        if (ai.vehicleStatus == VehicleStatus::Player) {
            ai.automaticGear = bikeSetting.automaticGear;
            ai.neutralGear = NeutralGear;
            ai.currentGear = currentGear;
            ai.motorRPM = motorRPM;
            ai.powerShift = powerShift;
            if (!bikeSetting.automaticGear) {
                if (input().getKeyDown(engine::Key::PageUp)) ShiftUp();
                if (input().getKeyDown(engine::Key::PageDown)) ShiftDown();
            }
        }
    }

    const float dt = time().deltaTime();
    // Closes 10 * dt of the remaining gap per frame, which is a fifth at a dt of 0.02. The sign is
    // turned because this angle drives the roll and not the wheel.
    steer2 = turnToward(steer2, -steer * bikeSetting.maxSteerAngle, 10 * dt);
    // The lean grows with speed up to 100 and follows at half the rate of steer2. With maxTurn 1,
    // a steer2 of 20 degrees aims at a lean of 10 at speed 50 and of 20 from speed 100 on.
    leanAngle = turnToward(leanAngle, steer2 * bikeSetting.maxTurn * math::clamp01(speed / 100), 5 * dt);
    // The bar shows the angle that the physics step gave the front collider, not the raw command.
    // The size test keeps index 0 valid when the wheels have not been built.
    if (engine::Transform* bar = bikeSetting.bikeSteer.get(); bar != nullptr && wheelData.size() == kWheelCount)
        setLocalRotationIfChanged(*bar, steerRestRotation * math::angleAxis(wheelData[0].collider->steerAngle(), math::kUp));

    engine::Transform& mainBody = *bikeSetting.MainBody;
    // A crashed bike gets no righting: the return skips the roll correction below, while the
    // physics step has lifted the constraint on the roll.
    if (crash) {
        mainBody.setLocalRotation(math::identity());
        wheelieAngle = 0;
        return;
    }
    // A bike at the top of the hierarchy has its world roll as its own (read once).
    const float localRoll = transform().localEulerAngles().z;
    const float worldRoll = transform().parent() == nullptr ? localRoll : transform().eulerAngles().z;
    // Decides which way up the bike is righted. For a bike without a parent, a roll of 30 gives
    // the base 0 and a correction of -30, and a roll of 200 gives the base 180 and a correction of
    // -20.
    rollBase = worldRoll > 90 && worldRoll < 270 ? 180.0f : 0.0f;

    wheelieAngle = math::clamp(wheelieAngle, 0, bikeSetting.maxWheelie);
    // The growth is divided by speed / 50, so the front rises at speedWheelie per second at speed
    // 50 and half as fast at 100. The test for speed above 0 guards that division. The clamp above
    // works on the previous frame's result.
    if (shifting && speed > 0)
        wheelieAngle += bikeSetting.speedWheelie * dt / (speed / 50);
    else
        wheelieAngle = math::moveTowards(wheelieAngle, 0, bikeSetting.speedWheelie * 2 * dt * 1.3f);

    // Lean and wheelie go to the main body's local pose alone. The rigid body receives just the
    // roll correction, so leaning does not tilt the physics. Subtracting the bike's own roll keeps
    // the visible lean relative to upright.
    bodyRotation = math::euler(-wheelieAngle, 0, leanAngle + rollBase - localRoll);
    rollCorrection = math::euler(0, 0, rollBase - localRoll);
    // The transform's rotation, from which the roll was read: the body's own pose lags
    // behind a rotation written to the transform until the next physics step. A bike
    // already upright is left alone (the body is frozen about its forward axis).
    if (std::abs(rollBase - localRoll) > kRollTolerance && 360 - std::abs(rollBase - localRoll) > kRollTolerance)
        body->moveRotation(transform().rotation() * rollCorrection);
    setLocalRotationIfChanged(mainBody, bodyRotation);
}

// The player's keys and the automatic gearbox both change gear through this method and ShiftDown,
// so both follow the same Gearbox rules.
void BikeControl::ShiftUp() {
    Gearbox{currentGear, NeutralGear, nextShiftTime, int(bikeSetting.gears.size()), bikeSetting.automaticGear}.shiftUp(
        time().timeSinceLevelLoad());
}

void BikeControl::ShiftDown() {
    Gearbox{currentGear, NeutralGear, nextShiftTime, int(bikeSetting.gears.size()), bikeSetting.automaticGear}.shiftDown(
        time().timeSinceLevelLoad());
}

// ---------------------------------------------------------------------------------------
// Contacts and markers

void BikeControl::onCollisionEnter(const engine::Collision& collision) {
    // Contacts with objects tagged "Water" are the ones that sound, and a sound still playing is
    // not restarted. The volume divides the speed factor out again: a velocity of 5 gives 0.5, 10
    // or more gives 1, and a slow touch still gives 0.1.
    if (collision.collider == nullptr || !collision.collider->gameObject().compareTag("Water")) return;
    engine::AudioSource& crashSound = *bikeSounds.crash;
    if (crashSound.isPlaying()) return;
    // The bike's own velocity as this step found it, before the solver met the water's
    // edge: the velocity left once the bike has been stopped says nothing of the blow.
    crashSound.setVolume(math::clamp(speed / kSpeedFactor / 10, 0.1f, 1.0f));
    crashSound.play();
}

void BikeControl::onDrawGizmos() {
    // The game has no separate edit mode: the markers show while the game is paused
    // (time scale 0) with the debug view on, and never while it runs.
    if (!bikeSetting.showNormalGizmos || time().timeScale() > 0) return;
    const engine::Transform& t = transform();
    // Position and rotation without scale, so the markers keep their size on a scaled bike.
    const engine::Mat4 frame = math::trs(t.position(), t.rotation(), Vec3(1));
    auto at = [&](const Vec3& p) { return Vec3(frame * engine::Vec4(p, 1)); };
    engine::Gizmos::setColor({1, 0, 0, 0.5f});
    const Vec3 centre(0, 0.625f, 0), half = Vec3(0.5f, 1, 2.5f) * 0.5f;
    // Draws the box's twelve edges: four run along each axis, one for each pair of signs of the
    // other two.
    for (int axis = 0; axis < 3; ++axis) {
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (float sa : {-1.0f, 1.0f})
            for (float sb : {-1.0f, 1.0f}) {
                Vec3 p = centre, q = centre;
                p[a] = q[a] = centre[a] + sa * half[a];
                p[b] = q[b] = centre[b] + sb * half[b];
                p[axis] -= half[axis];
                q[axis] += half[axis];
                engine::Gizmos::drawLine(at(p), at(q));
            }
    }
    engine::Gizmos::drawWireSphere(at(bikeSetting.shiftCentre), 0.2f);
}

// ---------------------------------------------------------------------------------------
// Physics step

void BikeControl::fixedUpdate() {
    requireForStep(true);
    // Clamped here as well as in update, since a gear set from outside may meet a physics step
    // first and is used as an index below.
    currentGear = std::clamp(currentGear, 0, int(bikeSetting.gears.size()) - 1);
    AIVehicle& ai = *aiVehicle;
    engine::RigidBody& rb = *body;
    const float dt = time().fixedDeltaTime();
    const std::vector<float>& gears = bikeSetting.gears;

    // The length of the velocity, so it is not negative in reverse either; the direction has to be
    // read from the gear and from Backward.
    speed = finiteOr0(glm::length(rb.velocity()) * kSpeedFactor);
    ai.vehicleSpeed = speed;
    // Two wheels in line cannot hold the bike up, so its roll is frozen while it is ridden and
    // update does the righting. A crash lifts all constraints and lets it fall over. The centre of
    // mass is set anew in each step, which also undoes the airborne one from wheelContact.
    if (crash) {
        rb.setConstraints(engine::RigidbodyConstraints::None);
        rb.setCenterOfMass(Vec3(0));
    } else {
        rb.setConstraints(engine::RigidbodyConstraints::FreezeRotationZ);
        rb.setCenterOfMass(bikeSetting.shiftCentre);
    }

    // Must come first: lights, gearbox and wheels all work from this step's accel and brake.
    readCommands();
    if (ai.vehicleStatus != VehicleStatus::EmptyOff) updateLights();
    if (bikeSetting.automaticGear) automaticGearbox();

    if (speed < 1) Backward = true;
    // In gear 0 a negative command has to drive and not brake. Once the bike has nearly stopped,
    // accel is therefore negated below the speed gears[0] * -10, so a ratio of -10 gives a limit
    // of 100; the negative ratio then turns the torque backwards. Above the limit the command
    // keeps its sign and brakes. Lights and gearbox have already run and saw the command unturned.
    if (currentGear != 0)
        Backward = false;
    else if (Backward && speed < gears[0] * -10)
        accel = -accel;
    // A running average: at full throttle from 0 it reaches 10 % of kMaxRPM in the first step and
    // 19 % in the second. A braked wheel sets it back to 0.
    wantedRPM = accel * kMaxRPM * 0.1f + wantedRPM * 0.9f;

    float rpmSum = 0;
    int driven = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        bike::WheelData& w = wheelData[size_t(i)];
        engine::WheelCollider& c = *w.collider;
        if (w.drive) {
            // In neutral, and when braking in gear 0 or 1, the engine is treated as uncoupled from
            // the wheel: its speed follows the throttle through idleRPM instead of the wheel's
            // rpm.
            rpmSum += NeutralGear                     ? 2 * bikeSetting.idleRPM * accel
                      : brake && currentGear < 2 ? bikeSetting.idleRPM * accel
                                                 : c.rpm();
            ++driven;
        }
        // A crash swaps the colliders: the wheel collider goes off and the model's own collider,
        // if it has one, comes on. Riding swaps them back.
        c.setEnabled(!crash);
        if (auto* own = w.wheelModel->gameObject().getComponent<engine::Collider>()) own->setEnabled(crash);
        wheelBrakesAndGrip(i, w, c);
        // Has to follow wheelBrakesAndGrip, which has just eased the divisor that gripStiffness
        // uses.
        if (w.drive) {
            engine::WheelFrictionCurve fwd = c.forwardFriction();
            fwd.stiffness = gripStiffness();
            c.setForwardFriction(fwd);
            engine::WheelFrictionCurve side = c.sidewaysFriction();
            side.stiffness = gripStiffness();
            c.setSidewaysFriction(side);
        }
        // Called inside the wheel loop, thus twice per step. Its rates per second are double what
        // its own lines suggest, and moving the call out of the loop would halve them.
        boost(dt);
        // One rpm is 360 / 60 = 6 degrees per second, so 100 rpm over 0.02 s turn the model by 12
        // degrees. The wrap keeps the angle from growing until it loses precision.
        w.spinAngle = math::repeat(finiteOr0(w.spinAngle + dt * c.rpm() * 360 / 60), 360);
        w.wheelModel->setLocalRotation(math::angleAxis(w.spinAngle, math::kRight));
        wheelContact(i, w, c, dt);
    }

    const float wheelRPM = driven > 1 ? rpmSum / float(driven) : rpmSum;
    // Moves 5 % of the way per step toward wheel speed times ratio. With the wheel at 500 rpm and
    // a ratio of 4 the aim is 2000, so 1000 becomes 950 + 100 = 1050. The absolute value keeps the
    // engine speed positive with a negative ratio.
    motorRPM = finiteOr0(motorRPM * 0.95f + std::abs(wheelRPM * gears[size_t(currentGear)]) * 0.05f);
    if (motorRPM > kMaxRPM) motorRPM = kOverRevRPM;

    // Computed after the loop because boost has set curTorque there, and efficiency looks up the
    // motorRPM updated just above.
    const float torque = gears[size_t(currentGear)] * curTorque * efficiency();
    for (bike::WheelData& w : wheelData) torqueAndSteering(w, *w.collider, torque);
    if (ai.vehicleStatus != VehicleStatus::EmptyOff) engineSound();
}

void BikeControl::readCommands() {
    AIVehicle& ai = *aiVehicle;
    switch (ai.vehicleStatus) {
        case VehicleStatus::Player: {
            const GameControl& hub = *GameControl::manager;
            if (hub.controlMode == ControlMode::touch) {
                // Forward wins: the backward value counts only while the forward one is 0.
                accel = GameControl::accelFwd != 0 ? GameControl::accelFwd : GameControl::accelBack;
                // Steering moves by at most 0.07 per step, so full lock from the middle takes 15
                // steps. The keyboard branch uses 0.1, about 10 steps.
                steer = math::moveTowards(steer, finiteOr0(GameControl::steerAmount), 0.07f);
                brake = GameControl::brake;
                shift = GameControl::shift;
            } else if (hub.controlMode == ControlMode::simple) {
                accel = 0;
                shift = false;
                brake = false;
                // A crashed bike ignores the keys; the other three commands have been cleared
                // above. Leaving by break still passes the finite checks at the end.
                if (crash) {
                    steer = 0;
                    break;
                }
                const engine::Input& in = input();
                steer = math::moveTowards(steer, in.getAxis("Horizontal"), 0.1f);
                accel = in.getAxis("Vertical");
                brake = in.getButton("Jump");
                shift = in.getKey(engine::Key::LeftShift) || in.getKey(engine::Key::RightShift);
            }
            break;
        }
        case VehicleStatus::AI:
            accel = ai.AIAccel;
            steer = ai.AISteer;
            brake = ai.AIBrake;
            break;
        case VehicleStatus::EmptyOn:
            accel = 0;
            steer = 0;
            brake = false;
            shift = false;
            break;
        case VehicleStatus::EmptyOff:
            break;
    }
    // Commands come from handlers and other components: a NaN must not reach the wheels.
    accel = finiteOr0(accel);
    steer = finiteOr0(steer);
}

// The first matching branch ends the choice even if its own speed test then fails. In gear 0 with
// throttle at speed 8 nothing shifts, and the rpm rules are not reached. The rpm rule shifts down
// no further than gear 1; gear 0 is entered from gear 1 on a negative command near standstill.
void BikeControl::automaticGearbox() {
    if (currentGear == 0 && accel > 0) {
        if (speed < 5) ShiftUp();
    } else if (currentGear == 1 && accel < 0) {
        if (speed < 1) ShiftDown();
    } else if (motorRPM > bikeSetting.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        ShiftUp();
    } else if (motorRPM < bikeSetting.shiftDownRPM && currentGear >= 2) {
        ShiftDown();
    }
}

void BikeControl::updateLights() {
    const float target = accel < 0 || speed < 1 ? kLightOn : 0.0f;
    for (const auto& l : bikeLights.brakeLights) {
        // Fades by a tenth of the gap per step: from dark toward 8 it goes to 0.8 and then to
        // 1.52.
        l->setIntensity(l->intensity() + (target - l->intensity()) * 0.1f);
        l->setEnabled(l->intensity() != 0);
    }
}

// Sorts the wheel into braked or free and eases slip, the grip divisor that both wheels' calls
// share. A negative accel brakes both wheels, the hand brake just the back one. The braked cases
// run on to the last three lines, and the others return before them.
void BikeControl::wheelBrakesAndGrip(int index, bike::WheelData& w, engine::WheelCollider& c) {
    const bool back = isBackWheel(index);
    if (accel < 0 || (brake && accel == 0 && back)) {
        // Grip comes back ten times more slowly while the bike moves than when it has almost
        // stopped.
        slip += (1 - slip) * (speed > 1 ? 0.002f : 0.02f);
    } else if (brake && accel > 0 && back) {
        // A hand-brake divisor of 0 or less would turn the grip inside out: the wheel then
        // keeps its full grip instead.
        float target = bikeSetting.slipBrake;
        if (!(target > 0)) {
            engine::Log::once("BikeControl.slipBrake",
                              "BikeControl: bikeSetting.slipBrake must be above 0; the hand brake keeps full grip");
            target = 1;
        }
        // At full throttle this covers 1 % of the gap per step: from 1 toward a slipBrake of 3 the
        // first step gives 1.02. Less throttle eases it more slowly.
        slip += math::clamp01(accel * 0.01f) * (target - slip);
    } else if (brake) {
        return;  // the hand brake never brakes the front wheel
    } else {
        // Coasting applies a light brake, capped at what the tyre can pass to the road so that a
        // lightly loaded wheel is not held harder than it can grip. Under throttle the brake is
        // released, which also clears what an earlier step left set.
        c.setBrakeTorque(accel == 0 ? std::min(kIdleBrake, tyreReach(c)) : 0.0f);
        slip += (1 - slip) * 0.02f;
        // Remembers the angle of a free wheel. While a wheel is braked the last line puts it back
        // in each step, so the model looks locked instead of turning on.
        lockedWheelAngle = w.spinAngle;
        return;
    }
    // With a wanted speed of 0 the back wheel's rpm is at or above it in torqueAndSteering, which
    // cuts the motor while braking.
    wantedRPM = 0;
    c.setBrakeTorque(bikeSetting.brakePower);
    w.spinAngle = lockedWheelAngle;
}

// The largest torque the tyre can pass to the road: a share of the friction limit, times load,
// times radius. If share and limit multiply to 1, a load of 1500 on a radius of 0.3 gives 450.
// Without contact the result is infinite, so the std::min in the callers sets no cap; a negative
// or non-finite result becomes 0.
float BikeControl::tyreReach(const engine::WheelCollider& c) const {
    const std::optional<engine::WheelHit> hit = c.groundHit();
    if (!hit) return std::numeric_limits<float>::infinity();
    const float reach = kTyreShare * c.forwardFriction().limitFor(c.gripLimit()) * hit->force * c.radius();
    return std::isfinite(reach) ? std::max(reach, 0.0f) : 0.0f;
}

float BikeControl::gripStiffness() const {
    // slip divides the grip: 1 leaves the set stiffness, 2 halves it.
    return bikeSetting.stiffness / (slip > 0 ? slip : kMinGripDivisor);
}

// powerShift is a charge from 0 to 100. Boosting drains it; once it is empty shiftAllowed goes
// false, and boosting is refused until the charge has passed 20 again. Letting go earlier keeps
// the permission. With two calls per step a full charge lasts 100 / 20 = 5 s, and refilling from 0
// to 20 takes 20 / 10 = 2 s.
void BikeControl::boost(float dt) {
    engine::AudioSource& nitro = *bikeSounds.nitro;
    if (shift && currentGear >= 2 && speed > 50 && shiftAllowed) {
        shifting = true;
        if (powerShift == 0) shiftAllowed = false;
        powerShift = math::moveTowards(powerShift, 0.0f, 10 * dt);
        nitro.setVolume(math::lerp(nitro.volume(), 0.3f, 10 * dt));
        if (!nitro.isPlaying()) nitro.play();
        // In the step that empties the charge the torque already falls back to bikePower, though
        // the key may still be held.
        curTorque = powerShift > 0 ? bikeSetting.shiftPower : bikeSetting.bikePower;
    } else {
        shifting = false;
        if (powerShift > 20) shiftAllowed = true;
        nitro.setVolume(math::moveTowards(nitro.volume(), 0.0f, 2 * dt));
        if (nitro.volume() == 0) nitro.stop();
        powerShift = math::moveTowards(powerShift, 100.0f, 5 * dt);
        curTorque = bikeSetting.bikePower;
    }
}

void BikeControl::wheelContact(int index, bike::WheelData& w, engine::WheelCollider& c, float dt) {
    engine::Transform& axle = *w.axle;
    const Vec3 local = axle.localPosition();
    const float travel = bikeWheels.setting.Distance;
    WheelSkidmarks* marks = c.gameObject().getComponent<WheelSkidmarks>();
    std::optional<engine::WheelHit> hit = c.groundHit();
    // During a wheelie the front wheel is treated as lifted even if its collider still touches.
    if (hit && (isBackWheel(index) || wheelieAngle == 0)) {
        if (bikeParticles.brakeParticlePrefab) wheelEffects(index, *hit, dt);
        // The gap under the wheel, measured along the bike's up direction. A model 0.45 above the
        // contact with a radius of 0.35 gives 0.1, and the axle is lowered by that much, within
        // the suspension distance around its rest height.
        const float d = glm::dot(w.wheelModel->position() - hit->point, transform().up()) - c.radius();
        const float y = math::clamp(finiteOr0(local.y - d), w.startPosition.y - travel, w.startPosition.y + travel);
        if (y != local.y) axle.setLocalPosition({local.x, y, local.z});
        body->setAngularDrag(crash ? 0.0f : 10.0f);
        grounded = true;
        if (marks != nullptr) marks->setEnabled(true);
        return;
    }
    // Both wheels write this flag, so after the loop it holds the back wheel's state.
    grounded = false;
    if (marks != nullptr) marks->setEnabled(false);
    if (engine::ParticleSystem* ps = wheelEffects_[size_t(index)].particles.get()) ps->setEmitting(false);
    // A wheel without contact hangs at the full length of its suspension.
    if (local.y != w.startPosition.y - travel) axle.setLocalPosition({local.x, w.startPosition.y - travel, local.z});
    // With both wheels in the air the bike gets a fixed centre of mass, less angular drag and a
    // downward push. The drag lasts until a wheel touches again.
    if (!wheelData[0].collider->isGrounded() && !wheelData[1].collider->isGrounded()) {
        engine::RigidBody& rb = *body;
        rb.setCenterOfMass({0, 0.2f, 0});
        rb.setAngularDrag(1);
        rb.addForce(Vec3(0, -kAirbornePush, 0));
    }
}

void BikeControl::wheelEffects(int index, const engine::WheelHit& hit, float dt) {
    engine::Ref<engine::GameObject>& slot = wheelParticles[size_t(index)];
    WheelEffects& fx = wheelEffects_[size_t(index)];
    // The effect object is made at the first contact, and made again if the one held here no
    // longer exists.
    if (!slot.get()) {
        const engine::Transform& model = *wheelData[size_t(index)].wheelModel;
        slot = &fx.make(*this, *bikeParticles.brakeParticlePrefab, model.position(), "BikeControl");
    }
    engine::AudioSource* source = fx.sound.get();
    engine::ParticleSystem* ps = fx.particles.get();
    if (source == nullptr) return;

    const float sideSlip = std::abs(hit.sidewaysSlip);
    bool onSurface = false;
    const engine::GameObject* ground = hit.collider != nullptr ? &hit.collider->gameObject() : nullptr;
    // If several entries carry the ground's tag, the last one decides the surface flag and the
    // particle colour. The rolling sound waits until the source has stopped, so that it does not
    // cut off a braking sound.
    for (const HitGround& h : *bikeSetting.hitGround) {
        if (ground == nullptr || !ground->compareTag(h.tag)) continue;
        onSurface = h.grounded;
        if ((brake || sideSlip > 0.5f) && speed > 1)
            source->setClip(h.brakeSound);
        else if (source->clip() != h.groundSound && !source->isPlaying())
            source->setClip(h.groundSound);
        if (ps != nullptr) ps->setStartColor(h.brakeColor);
    }

    const bool skid = brake || sideSlip > 0.6f;
    // Rolling on a surface marked grounded comes before skidding: there, without the brake, even a
    // sideways slide keeps the fixed volume of 0.2.
    if (onSurface && speed > 5 && !brake) {
        if (ps != nullptr) ps->setEmitting(true);
        source->setVolume(0.2f);
        if (!source->isPlaying()) source->play();
    } else if (skid && speed > 1) {
        if (isBackWheel(index) || accel < 0) {
            if (!source->isPlaying()) source->play();
            if (ps != nullptr) ps->setEmitting(true);
            // Louder with speed up to a ceiling: 0.25 at speed 15, 0.5 from speed 30 on.
            source->setVolume(math::clamp(speed / 60, 0, 0.5f));
        }
        // A front wheel sliding under throttle keeps whatever it showed.
    } else {
        if (ps != nullptr) ps->setEmitting(false);
        // The sound fades and is not stopped, so a new skid can raise it again at once.
        source->setVolume(math::lerp(source->volume(), 0.0f, 10 * dt));
    }
}

float BikeControl::efficiency() const {
    // An empty table, or bands of no width, leave the engine's torque as it is.
    if (efficiencyTable.empty() || !(efficiencyTableStep > 0)) return 1;
    const float band = motorRPM / efficiencyTableStep;
    const int last = int(efficiencyTable.size()) - 1;
    // Bands are efficiencyTableStep wide: with a step of 250, 1100 rpm gives 4.4 and so entry 4.
    // NaN and negative values take the first entry, and values past the end take the last. The
    // comparison with last comes before the cast, so a huge value is not converted to int.
    const int k = !(band >= 0) ? 0 : band >= float(last) ? last : int(band);
    return efficiencyTable[size_t(k)];
}

float BikeControl::steerDivisor() const {
    const float lock = bikeSetting.maxSteerAngle;
    const float q = speed / lock;
    // Narrows the steering as speed rises. With a lock of 30, speed 20 leaves the full angle,
    // speed 90 divides it by 3 to 10 degrees, and the cap at 30 leaves 1 degree at the highest
    // speeds. The caller has handled a lock of 0 or less after this division's only use is ruled
    // out by its early return.
    return q < 1 ? 1.0f : std::min(q, lock);
}

void BikeControl::torqueAndSteering(bike::WheelData& w, engine::WheelCollider& c, float torque) {
    if (w.drive) {
        // The motor pulls only while the wheel turns more slowly than wantedRPM asks.
        if (std::abs(c.rpm()) >= std::abs(wantedRPM) || brake || accel == 0 || NeutralGear) {
            c.setMotorTorque(0);
        } else if ((speed < bikeSetting.LimitForwardSpeed && currentGear > 0) ||
                   (speed < bikeSetting.LimitBackwardSpeed && currentGear == 0)) {
            // The boost's extra torque reaches the road as a larger share of the tyre.
            const float boost = bikeSetting.bikePower > 0 ? curTorque / bikeSetting.bikePower : 1.0f;
            // Nine tenths of the last torque carry over, so a constant 100 builds up as 100, 190,
            // 271 toward 1000. The tyre's reach caps that build-up.
            c.setMotorTorque(std::min(finiteOr0(torque + 0.9f * c.motorTorque()), boost * tyreReach(c)));
        } else {
            c.setMotorTorque(0);
            // Beyond the speed limit the wheel is held back by a brake. This runs after
            // wheelBrakesAndGrip, so it replaces the value set there for this step.
            c.setBrakeTorque(kLimitBrake);
        }
    }
    // No lock at all (0, negative or not a number): the wheel stays straight rather than
    // turning the wrong way or by a division by zero.
    if (!(bikeSetting.maxSteerAngle > 0)) {
        c.setSteerAngle(0);
        return;
    }
    c.setSteerAngle(finiteOr0(steer * (w.maxSteer / steerDivisor())));
}

float BikeControl::enginePitch() const {
    const float band = bikeSetting.shiftUpRPM - bikeSetting.idleRPM;
    if (!(band != 0)) return 0.6f;
    // The pitch is 0.6 at idleRPM and 1.1 at shiftUpRPM, rising in a straight line between and
    // beyond them within 0 to 10.
    return math::clamp(finiteOr0((motorRPM - bikeSetting.idleRPM) / band) * 0.5f + 0.6f, 0, 10);
}

void BikeControl::engineSound() {
    engine::AudioSource* source = bikeSounds.IdleEngine.get();
    if (source == nullptr) return;
    source->setPitch(enginePitch());
    // Aims at 0.5 with no throttle and 1.5 at full throttle, moving 0.01 per step, so the whole
    // way takes about 100 steps.
    source->setVolume(math::moveTowards(source->volume(), std::abs(accel) + 0.5f, 0.01f));
}

}  // namespace game
