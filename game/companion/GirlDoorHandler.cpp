/*
 * Runs the companion's ride in a car from two coroutines and a per-frame update that share the
 * `boarding` and `leaving` flags. onTriggerEnter takes the seat and starts BoardingSequence, while
 * update swings the door and carries her. OutGirlDoor starts LeavingSequence, which at its end
 * swaps the flags, so that update goes on to the second door swing. Both sequences carry a seat
 * generation and look her up again after their wait.
 */
#include "game/companion/GirlDoorHandler.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/companion/CompanionRide.h"
#include "game/companion/CompanionSeat.h"
#include "game/companion/GirlAI.h"
#include "game/companion/GirlSitIK.h"
#include "game/player/CarComponents.h"

namespace game {

namespace math = engine::math;

namespace {
constexpr const char* kOpenDoor = "OPEN_DOOR";

// A door already where it is turned to is left untouched: after a way out the handler
// holds the door shut every frame, and an unchanged pose needs no redraw or collider move.
void turnDoor(engine::Transform& door, float yaw, float degrees) {
    // A limited step per call: at 60 frames per second 300 deg/s gives 5 degrees, so the full 45
    // take nine frames, or 0.15 s.
    const engine::Quat to = math::rotateTowards(door.localRotation(), math::euler(0, yaw, 0), degrees);
    if (to != door.localRotation()) door.setLocalRotation(to);
}
}  // namespace

GirlDoorHandler& GirlDoorHandler::fit(engine::GameObject& car) {
    CarComponents& record = *car.getComponent<CarComponents>();
    engine::Transform& root = car.transform();
    // The car must already have its record and its "GirlTrigger" child, since both results are
    // dereferenced directly.
    GirlDoorHandler& handler = root.find("GirlTrigger")->gameObject().addComponent<GirlDoorHandler>();
    handler.CarCompont = record;
    handler.RightDoor = root.find("DoorRight");
    handler.GirlSitPoint = root.find("GirlSitPoint");
    record._girldoorhandler = handler;
    return handler;
}

void GirlDoorHandler::onTriggerEnter(engine::Collider& other) {
    const std::optional<CompanionRide::Companion> her = CompanionRide::companionOn(other.gameObject());
    if (!her || !CompanionRide::playerSeated(*CarCompont->sitPoint)) return;
    // Already aboard (here, or in any other vehicle): a second entry starts nothing.
    if (boarding || her->seat.holder() != nullptr) return;
    // Each timer is reset by the opposite phase: closeTimer here, openTimer in LeavingSequence, so
    // each swing starts from 0.
    closeTimer = 0;
    boarding = true;
    leaving = false;
    girlAnimator = her->animator;
    girl = her->transform;
    CompanionRide::hold(*her, kOpenDoor);
    startCoroutine(BoardingSequence(her->seat.take(*this, CarCompont->gameObject().name())));
}

void GirlDoorHandler::update() {
    const float dt = time().deltaTime();
    if (boarding) {
        openTimer += dt;
        // The later threshold is tested first: at 2.6 s both comparisons hold, and shutting has to
        // win.
        if (openTimer > kShutFrom)
            turnDoor(*RightDoor, 0, kDoorSpeed * dt);
        else if (openTimer > kOpenFrom)
            turnDoor(*RightDoor, kDoorOpenYaw, kDoorSpeed * dt);
        if (engine::Transform* her = girl.get())
            CompanionRide::ride(*her, *GirlSitPoint, dt, girlAnimator->normalizedTime(0) > kSlideFrom);
    } else if (leaving) {
        closeTimer += dt;
        if (closeTimer > kLeaveShutFrom)
            turnDoor(*RightDoor, 0, kDoorSpeed * dt);
        else if (closeTimer > kLeaveOpenFrom)
            turnDoor(*RightDoor, kDoorOpenYaw, kDoorSpeed * dt);
    }
}

engine::Coroutine GirlDoorHandler::BoardingSequence(uint64_t generation) {
    co_await engine::waitForSeconds(kSeatedAfter);
    // Much can change during the wait, so she is looked up afresh instead of being kept from the
    // entry.
    const std::optional<CompanionRide::Companion> her = CompanionRide::stillHers(girl, *this, generation);
    if (!her) co_return;
    her->ai.setEnabled(false);
    if (auto* ik = her->transform.gameObject().getComponent<GirlSitIK>()) ik->IsSitting = true;
}

void GirlDoorHandler::OutGirlDoor() {
    if (leavePending_) return;
    const std::optional<uint64_t> generation = CompanionRide::leaveGeneration(girl);
    if (!generation) return;
    leavePending_ = true;
    startCoroutine(LeavingSequence(*generation));
}

engine::Coroutine GirlDoorHandler::LeavingSequence(uint64_t generation) {
    // Longer than kSeatedAfter: a leave asked for right at her entry ends at 3.1 s, after
    // BoardingSequence's step at 3 s, so IsSitting goes on before it goes off and not the other
    // way round.
    co_await engine::waitForSeconds(kReleaseAfter);
    // Cleared before the check below, so a sequence that ends early does not block later leaves.
    leavePending_ = false;
    const std::optional<CompanionRide::Companion> her = CompanionRide::stillHers(girl, *this, generation);
    if (!her) co_return;
    if (auto* ik = her->transform.gameObject().getComponent<GirlSitIK>()) ik->IsSitting = false;
    boarding = false;
    leaving = true;
    openTimer = 0;
    CompanionRide::setDown(*her, kOpenDoor, transform(), *GirlSitPoint, time().deltaTime());
    // Freed last: the seat counts as held until she is set down, and only then may another vehicle
    // take her.
    her->seat.release(*this, CarCompont->gameObject().name());
}

}  // namespace game
