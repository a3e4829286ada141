// The physics step of VehicleControl and the rest of a parked car (see VehicleControl.h).

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelHit.h"
#include "engine/render/ParticleSystem.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

namespace {
constexpr int kRestRetrySteps = 25;  // physics steps between two looks at a parked car's rest
}  // namespace

void VehicleControl::fixedUpdate() {
    if (resting_ && stillAtRest()) {
        if (cycle_.resting) swingWheels();
        easeRevsAtRest();
        return;
    }
    leaveRest();
    const StepParts parts = requireForStep(true);
    // A car that did not come to rest (still settling) is looked at again only after a
    // while; one whose last step changed only its wheel models, at once.
    const bool mayRest = restRetry_ == 0 && mayComeToRest(*parts.ai, *parts.body);
    if (restRetry_ > 0) --restRetry_;
    if (mayRest) {
        recordSettled(restBefore_, parts);
        recordModels(restModelsBefore_, parts);
    }
    step(parts);
    if (!mayRest) {
        cycle_.pending = false;
        return;
    }
    recordSettled(restAfter_, parts);
    recordModels(restModelsAfter_, parts);
    const bool settled = restAfter_ == restBefore_ && wheelsStill(parts);
    if (settled && restModelsAfter_ == restModelsBefore_) {
        comeToRest();
        return;
    }
    // A wheel model whose height is worked out from its own position may swing by a
    // rounding step to and fro, every step: the car rests all the same, its steps only
    // putting the models where the last but one step put them.
    if (settled && cycle_.pending && restAfter_ == cycle_.settled && restModelsBefore_ == cycle_.modelsAfter &&
        restModelsAfter_ == cycle_.modelsBefore) {
        cycle_.swings[1] = {wheelData, stepWrites_};
        cycle_.next = 0;
        cycle_.resting = true;
        comeToRest();
        return;
    }
    if (settled && !cycle_.pending) {
        cycle_.pending = true;
        cycle_.settled = restAfter_;
        cycle_.modelsBefore = restModelsBefore_;
        cycle_.modelsAfter = restModelsAfter_;
        cycle_.swings[0] = {wheelData, stepWrites_};
        return;
    }
    cycle_.pending = false;
    restRetry_ = kRestRetrySteps;
}

// The engine's revs and the revs the throttle asks for still ease toward zero at rest, as
// every step would ease them; nothing else reads them while the car is parked with the
// throttle and hand brake released. Once an easing left both as they were they stay so
// (what they ease by holds still at rest): the engine's revs end on a tiny value below the
// smallest normal float that the easing keeps, whose working out costs most processors
// a hundred times a normal one. Only revs set from outside are eased on again.
void VehicleControl::easeRevsAtRest() {
    if (revsStill_ && sameBits(motorRPM, stillRevs_[0]) && sameBits(wantedRPM, stillRevs_[1])) return;
    const std::array<float, 2> before{motorRPM, wantedRPM};
    easeWantedRPM();
    easeMotorRPM(0);
    stillRevs_ = {motorRPM, wantedRPM};
    revsStill_ = sameBits(before, stillRevs_);
}

void VehicleControl::comeToRest() {
    cycle_.pending = false;
    revsStill_ = false;
    // A car whose poses cannot all be followed is worked out step by step.
    if (!watchRest()) {
        cycle_.resting = false;
        restRetry_ = kRestRetrySteps;
        return;
    }
    resting_ = true;
    posesAliveAt_.reset();
    restFrame_.at.reset();
    recordOwn(restOwn_);
}

void VehicleControl::leaveRest() {
    resting_ = false;
    cycle_.resting = false;
    if (!restWatched_.empty()) unwatchRest();
}

// A disabled controller takes no steps: enabled again, it works its next step out.
void VehicleControl::onDisable() { leaveRest(); }

// Watches the car, its wheel models and its steering wheel, with every ancestor of each,
// so that any move of one of them lands in restMoves_. False (and nothing watched) when
// one of them cannot be watched.
bool VehicleControl::watchRest() {
    std::vector<engine::Transform*> watched;
    auto follow = [&](engine::Transform* t) {
        for (; t != nullptr; t = t->parent()) {
            if (std::find(watched.begin(), watched.end(), t) != watched.end()) continue;
            if (!t->watch(restMoves_)) return false;
            watched.push_back(t);
            restWatched_.emplace_back(t);
        }
        return true;
    };
    bool all = follow(&transform()) && follow(carSetting.carSteer.get());
    for (const WheelData& w : wheelData) all = all && follow(w.wheelModel.get());
    if (!all) unwatchRest();
    return all;
}

void VehicleControl::unwatchRest() {
    for (const engine::Ref<engine::Transform>& r : restWatched_)
        if (engine::Transform* t = r.get()) t->unwatch(restMoves_);
    restWatched_.clear();
    restMoves_.forget();
}

// The wheel models' writes of the step that the swing's next step repeats, to the bit.
void VehicleControl::swingWheels() {
    const Swing& swing = cycle_.swings[size_t(cycle_.next)];
    for (size_t i = 0; i < wheelData.size(); ++i) {
        const ModelWrite& w = swing.writes[i];
        if (w.written) wheelData[i].wheelModel->setLocalPositionAndRotation(w.position, w.turn);
    }
    wheelData = swing.wheels;
    cycle_.next ^= 1;
    // Its own writes are no one else's moves.
    restMoves_.forget();
}

// Only a parked car whose body sleeps may come to rest, with the throttle and hand brake
// released (its revs then reach nothing: no drive, no shift, no engine sound), in a gear
// the automatic gearbox keeps at any revs, and only once the lever is free again: a shift
// it refuses now could be taken at a later step.
bool VehicleControl::mayComeToRest(const AIVehicle& ai, const engine::RigidBody& rb) const {
    return ai.vehicleStatus == VehicleStatus::EmptyOff && accel == 0 && !brake &&
           (!carSetting.automaticGear || currentGear <= 1) && !(time().timeSinceLevelLoad() < nextShiftTime) &&
           rb.isSleeping();
}

// A sleeping body carries its wheels without turning them and keeps their last contacts
// (engine/physics/WheelSolver.cpp): the wheels' rates read by the next step are those
// of this one only if they are already zero. A wheel off the ground pushes the car down
// every step, which the record does not show.
bool VehicleControl::wheelsStill(const StepParts& parts) const {
    for (const engine::WheelCollider* c : parts.colliders)
        if (!sameBits(c->rpm(), 0.0f) || !c->isGrounded()) return false;
    return true;
}

// The wheel models and the steering wheel are still there (a destroyed one that had not
// moved since the last look leaves no trace in restMoves_): looked up again only once
// something anywhere was destroyed. A steering wheel given from outside ends the rest.
bool VehicleControl::posesAlive() {
    if (posesAliveAt_ == engine::handleReleases()) return true;
    for (const WheelData& w : wheelData)
        if (w.wheelModel.get() == nullptr) return false;
    if (carSetting.carSteer.isSet() && carSetting.carSteer.get() == nullptr) return false;
    posesAliveAt_ = engine::handleReleases();
    return true;
}

// The parts a frame of a car at rest works on: looked up again only once something
// anywhere was destroyed or one of their handles was set anew; its gears are checked every
// frame, as every frame's look-up checks them.
VehicleControl::StepParts VehicleControl::restFrameParts() {
    const RestFrame::Handles handles{aiVehicle.ref(), body.ref(), carSounds.IdleEngine.ref(), carSounds.nitro.ref()};
    const bool gearKnown = currentGear >= 0 && size_t(currentGear) < carSetting.gears.size();
    if (!gearKnown || restFrame_.at != engine::handleReleases() || !sameBits(restFrame_.handles, handles)) {
        restFrame_.parts = requireForStep(false);  // throws for a missing one
        restFrame_.handles = handles;
        restFrame_.at = engine::handleReleases();
    }
    return restFrame_.parts;
}

// What can change the outcome of a step of a car at rest: its body woken (hit, pushed,
// its wheels driven), someone at the wheel, the car moved by game code before the
// physics has seen it, a wheel model or the steering wheel moved by someone else, or a
// value of the controller's own set from outside.
bool VehicleControl::stillAtRest() {
    const engine::RigidBody* rb = body.get();
    const AIVehicle* ai = aiVehicle.get();
    if (rb == nullptr || ai == nullptr || ai->vehicleStatus != VehicleStatus::EmptyOff || !rb->isSleeping() ||
        !sameBits(ai->vehicleSpeed, speed) || !restMoves_.empty() || !posesAlive())
        return false;
    RestRecord::Match match(restOwn_);
    addPublicValues(match);
    return match.matches();
}

void VehicleControl::recordOwn(RestRecord& r) const {
    r.clear();
    addPublicValues(r);
}

// The controller's public values, those that other code may set, but the revs, which ease
// on at rest. Its private values change only in its own steps.
template <class Sink>
void VehicleControl::addPublicValues(Sink& r) const {
    r.add(aiVehicle.ref(), body.ref(), carSounds.nitro.ref(), carSounds.IdleEngine.ref(), steerInput, accel, brake,
          shiftAllowed, curTorque, powerShift, shift, speed, lastSpeed, unmutePending, efficiencyTable,
          efficiencyTableStep, nextShiftTime, currentGear, NeutralGear, Backward, lockedWheelAngle, slip, impactSlip,
          wheelParticles, steerRestAngles, carWheels.wheels.frontWheelDrive, carWheels.wheels.backWheelDrive,
          carWheels.setting.Distance);
    const CarSetting& cs = carSetting;
    r.add(cs.carSteer, cs.carPower, cs.shiftPower, cs.brakePower, cs.shiftCentre, cs.maxSteerAngle, cs.shiftDownRPM,
          cs.shiftUpRPM, cs.idleRPM, cs.stiffness, cs.automaticGear);
    r.addAll(cs.gears);
    r.add(cs.LimitBackwardSpeed, cs.LimitForwardSpeed, carParticles.brakeParticlePerfab.get(), cs.hitGround.has_value());
    if (cs.hitGround) {
        r.add(cs.hitGround->size());
        for (const HitGround& h : *cs.hitGround) {
            r.add(h.tag);
            r.add(h.grounded, h.brakeSound.get(), h.groundSound.get(), h.brakeColor);
        }
    }
}

// Everything a step of a parked car reads or leaves but its wheel models: the controller's
// own values and those of the body, the car's AIVehicle, its pose, the steering wheel,
// the wheels, the boost sound and the wheel particles and sounds. Only the controller
// writes any of them within a step, and it writes a pose only when it changes it: the
// poses' content tells what changed.
void VehicleControl::recordSettled(RestRecord& r, const StepParts& parts) const {
    recordOwn(r);
    r.add(steerAnglesWritten_), r.add(steerRotationWritten_);
    const engine::RigidBody& rb = *parts.body;
    const AIVehicle& ai = *parts.ai;
    r.add(time().fixedDeltaTime());
    r.add(rb.velocity()), r.add(rb.centerOfMass()), r.add(rb.isSleeping());
    r.add(ai.vehicleStatus), r.add(ai.vehicleSpeed);
    const engine::Transform& t = transform();
    r.add(t.up()), r.add(t.lossyScale());
    if (const engine::Transform* steer = carSetting.carSteer.get()) r.add(steer->localRotation());
    for (int i = 0; i < kWheelCount; ++i) {
        const engine::WheelCollider& c = *parts.colliders[size_t(i)];
        r.add(c.rpm()), r.add(c.motorTorque()), r.add(c.brakeTorque()), r.add(c.steerAngle()), r.add(c.radius());
        r.add(c.forwardFriction()), r.add(c.sidewaysFriction());
        const std::optional<engine::WheelHit> hit = c.groundHit();
        r.add(hit.has_value());
        if (hit) r.add(*hit);
        const WheelEffects& fx = wheelEffects_[size_t(i)];
        if (const engine::AudioSource* s = fx.sound.get()) r.add(s->volume()), r.add(s->isPlaying()), r.add(s->clip().get());
        if (const engine::ParticleSystem* ps = fx.particles.get()) r.add(ps->emitting()), r.add(ps->startColor());
    }
    r.add(parts.nitro->volume()), r.add(parts.nitro->isPlaying());
}

// The wheel models' poses and the controller's records of them.
void VehicleControl::recordModels(RestRecord& r, const StepParts& parts) const {
    r.clear();
    r.addAll(wheelData);
    for (const engine::Transform* m : parts.models)
        r.add(m->localPosition()), r.add(m->localRotation()), r.add(m->localScale()), r.add(m->position());
}

}  // namespace game
