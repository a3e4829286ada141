/*
 * Holds no state of its own: the handlers pass in the companion, the seat and the animator
 * parameter. One step gathers her parts, another makes her a passenger, a third is repeated to
 * keep her on the seat, and the last undoes the passenger state. For steps that run later, a seat
 * generation is read first and checked again before her parts are handed out.
 */
#include "game/companion/CompanionRide.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/companion/CompanionSeat.h"
#include "game/companion/GirlAI.h"

namespace game {

namespace math = engine::math;

namespace {
// Throws rather than returning null, so that Companion can hold plain references.
template <class T>
T& required(engine::GameObject& object, const char* what) {
    T* c = object.getComponent<T>();
    if (c == nullptr) throw engine::MissingReference(std::string("the companion has no ") + what);
    return *c;
}
}  // namespace

// The test goes by the child's name alone: renaming that object would make the seat read as empty.
bool CompanionRide::playerSeated(const engine::Transform& sitPoint) {
    return sitPoint.find("PlayerController") != nullptr;
}

std::optional<CompanionRide::Companion> CompanionRide::companionOn(engine::GameObject& object) {
    GirlAI* ai = object.getComponent<GirlAI>();
    // Leaves before the required lookups, so an ordinary collider without GirlAI gives none
    // instead of throwing.
    if (ai == nullptr) return std::nullopt;
    engine::CapsuleCollider& capsule = required<engine::CapsuleCollider>(object, "capsule");
    engine::RigidBody& body = required<engine::RigidBody>(object, "rigid body");
    engine::Animator& animator = required<engine::Animator>(object, "animator");
    CompanionSeat* seat = object.getComponent<CompanionSeat>();
    // Added only after the required lookups; earlier, a throw would leave a new component behind
    // on her.
    if (seat == nullptr) seat = &object.addComponent<CompanionSeat>();
    return Companion{object.transform(), *ai, *seat, capsule, body, animator};
}

// Only reads: unlike companionOn it adds no seat, so a companion without one gives none.
std::optional<uint64_t> CompanionRide::leaveGeneration(const engine::Ref<engine::Transform>& girl) {
    const engine::Transform* her = girl.get();
    if (her == nullptr) return std::nullopt;
    const CompanionSeat* seat = her->gameObject().getComponent<CompanionSeat>();
    return seat != nullptr ? std::optional<uint64_t>(seat->generation()) : std::nullopt;
}

std::optional<CompanionRide::Companion> CompanionRide::stillHers(const engine::Ref<engine::Transform>& girl,
                                                                 const engine::Component& holder,
                                                                 uint64_t generation) {
    // The reference is resolved afresh, since she may have gone since the timed step began.
    engine::Transform* her = girl.get();
    if (her == nullptr) return std::nullopt;
    std::optional<Companion> c = companionOn(her->gameObject());
    if (!c || !c->seat.allows(holder, generation)) return std::nullopt;
    return c;
}

// setDown needs the same parameter name, or the flag set here stays on.
void CompanionRide::hold(const Companion& her, std::string_view parameter) {
    her.capsule.setTrigger(true);
    her.body.setKinematic(true);
    her.animator.setBool(parameter, true);
}

void CompanionRide::ride(engine::Transform& her, engine::Transform& seat, float deltaTime, bool slide) {
    // Parented on each call, before the early return, so she is carried along even when she
    // doesn't slide.
    her.setParent(&seat, true);
    if (!slide) return;
    // In a 0.02 s frame she moves at most 3 * 0.02 = 0.06 units and turns at most 250 * 0.02 = 5
    // degrees.
    her.setPositionAndRotation(math::moveTowards(her.position(), seat.position(), kSlideSpeed * deltaTime),
                               math::rotateTowards(her.rotation(), seat.rotation(), kTurnSpeed * deltaTime));
}

void CompanionRide::setDown(const Companion& her, std::string_view parameter, const engine::Transform& handler,
                            const engine::Transform& seat, float deltaTime) {
    her.transform.setParent(nullptr, true);
    her.capsule.setTrigger(false);
    her.body.setKinematic(false);
    her.animator.setBool(parameter, false);
    her.ai.setEnabled(true);
    // The step starts from the handler's pose, not hers, so wherever she sat she ends up within
    // one frame's slide of the handler.
    her.transform.setPositionAndRotation(
        math::moveTowards(handler.position(), seat.position(), kSlideSpeed * deltaTime),
        math::rotateTowards(handler.rotation(), seat.rotation(), kTurnSpeed * deltaTime));
    // Whatever she last moved with (a fall before she was taken) is gone.
    her.body.setVelocity(engine::Vec3(0));
    her.body.setAngularVelocity(engine::Vec3(0));
}

}  // namespace game
