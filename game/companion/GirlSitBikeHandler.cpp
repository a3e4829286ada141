/*
 * Runs the companion's ride on a motorbike. onTriggerEnter takes the seat and starts
 * BoardingSequence, and update carries her for as long as `riding` is set. BoardingSequence later
 * gives her this bike's limb targets. OutGirlBike starts LeavingSequence, which undoes the pose,
 * ends the carrying and frees the seat, in that order.
 */
#include "game/companion/GirlSitBikeHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/companion/CompanionRide.h"
#include "game/companion/CompanionSeat.h"
#include "game/companion/GirlAI.h"
#include "game/companion/GirlSitBikeIK.h"
#include "game/companion/GirlSitIK.h"
#include "game/player/BikeComponents.h"

namespace game {

namespace {
constexpr const char* kBike = "BIKE";
}  // namespace

GirlSitBikeHandler& GirlSitBikeHandler::fit(engine::GameObject& bike) {
    BikeComponents& record = *bike.getComponent<BikeComponents>();
    engine::Transform& root = bike.transform();
    // The bike must already have its record and its "PassengerTrigger" child, since both results
    // are dereferenced directly.
    GirlSitBikeHandler& handler = root.find("PassengerTrigger")->gameObject().addComponent<GirlSitBikeHandler>();
    handler.BikeCompont = record;
    handler.GirlSitPoint = root.find("Body/PassengerSitPoint");
    // Only stored here; BoardingSequence copies them to her GirlSitBikeIK at each ride.
    handler.IKPoints.rightHand = root.find("Body/PassengerRightHand");
    handler.IKPoints.leftHand = root.find("Body/PassengerLeftHand");
    handler.IKPoints.rightFoot = root.find("Body/PassengerRightFoot");
    handler.IKPoints.leftFoot = root.find("Body/PassengerLeftFoot");
    record._GirlSitBikeHandler = handler;
    return handler;
}

void GirlSitBikeHandler::onTriggerEnter(engine::Collider& other) {
    const std::optional<CompanionRide::Companion> her = CompanionRide::companionOn(other.gameObject());
    if (!her || !CompanionRide::playerSeated(*BikeCompont->sitPoint)) return;
    // Already aboard (here, or in any other vehicle): a second entry starts nothing.
    if (riding || her->seat.holder() != nullptr) return;
    riding = true;
    girl = her->transform;
    CompanionRide::hold(*her, kBike);
    // Off at once, where the car waits 3 s: update slides her to the seat from the start, and
    // GirlAI would write her position and rotation as well.
    her->ai.setEnabled(false);
    startCoroutine(BoardingSequence(her->seat.take(*this, BikeCompont->gameObject().name())));
}

void GirlSitBikeHandler::update() {
    if (!riding) return;
    if (engine::Transform* her = girl.get()) CompanionRide::ride(*her, *GirlSitPoint, time().deltaTime(), true);
}

engine::Coroutine GirlSitBikeHandler::BoardingSequence(uint64_t generation) {
    co_await engine::waitForSeconds(kPinnedAfter);
    const std::optional<CompanionRide::Companion> her = CompanionRide::stillHers(girl, *this, generation);
    if (!her) co_return;
    engine::GameObject& o = her->transform.gameObject();
    // The car's pose is let go first, so that two components do not drive the same limbs.
    if (auto* car = o.getComponent<GirlSitIK>()) car->IsSitting = false;
    if (auto* ik = o.getComponent<GirlSitBikeIK>()) {
        // No wait separates the flag from the targets, so the four are filled in before this step
        // ends.
        ik->IsSitting = true;
        ik->IKPoints.rightHand = IKPoints.rightHand.ref();
        ik->IKPoints.leftHand = IKPoints.leftHand.ref();
        ik->IKPoints.rightFoot = IKPoints.rightFoot.ref();
        ik->IKPoints.leftFoot = IKPoints.leftFoot.ref();
    }
}

void GirlSitBikeHandler::OutGirlBike() {
    if (leavePending_) return;
    const std::optional<uint64_t> generation = CompanionRide::leaveGeneration(girl);
    if (!generation) return;
    leavePending_ = true;
    startCoroutine(LeavingSequence(*generation));
}

engine::Coroutine GirlSitBikeHandler::LeavingSequence(uint64_t generation) {
    // Longer than kPinnedAfter: a leave asked for at her entry ends at 1.5 s, after the pinning at
    // 1 s, so the pose is not switched on once she is off.
    co_await engine::waitForSeconds(kReleaseAfter);
    // Cleared even when the check below ends the sequence; otherwise OutGirlBike would ignore
    // every later call.
    leavePending_ = false;
    const std::optional<CompanionRide::Companion> her = CompanionRide::stillHers(girl, *this, generation);
    if (!her) co_return;
    if (auto* ik = her->transform.gameObject().getComponent<GirlSitBikeIK>()) ik->IsSitting = false;
    // Stops update from carrying her, so the set-down position is not pulled back to the seat.
    riding = false;
    CompanionRide::setDown(*her, kBike, transform(), *GirlSitPoint, time().deltaTime());
    her->seat.release(*this, BikeCompont->gameObject().name());
}

}  // namespace game
