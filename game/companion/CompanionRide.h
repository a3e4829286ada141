#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/Ref.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Component;
class GameObject;
class RigidBody;
class Transform;
}  // namespace engine

namespace game {

class CompanionSeat;
class GirlAI;

// The steps the car and motorbike boarding handlers share: telling the companion apart
// from other colliders, taking her over, keeping her on a seat and setting her down.
class CompanionRide {
public:
    static constexpr float kSlideSpeed = 3;    // units/s toward the seat (and the set-down step)
    static constexpr float kTurnSpeed = 250;   // deg/s toward the seat's orientation

    // The companion's parts that a boarding uses, all on her object.
    struct Companion {
        engine::Transform& transform;
        GirlAI& ai;
        CompanionSeat& seat;  // added to her when she has none
        engine::CapsuleCollider& capsule;
        engine::RigidBody& body;
        engine::Animator& animator;
    };

    // Whether `sitPoint` has the seated player as a direct child ("PlayerController").
    static bool playerSeated(const engine::Transform& sitPoint);
    // The companion on `object`: none unless it carries GirlAI. Her capsule, body and
    // animator are required (a missing one throws before anything changes).
    static std::optional<Companion> companionOn(engine::GameObject& object);
    // The seat generation that a leave asked for now carries: none when this handler
    // never boarded her (`girl` unset or gone).
    static std::optional<uint64_t> leaveGeneration(const engine::Ref<engine::Transform>& girl);
    // Her parts, when a timed step of `holder` begun under `generation` may still act on
    // her (see CompanionSeat::allows); none otherwise.
    static std::optional<Companion> stillHers(const engine::Ref<engine::Transform>& girl,
                                              const engine::Component& holder, uint64_t generation);
    // Makes her a passenger: her capsule a trigger, her body kinematic, `parameter` on.
    static void hold(const Companion& her, std::string_view parameter);
    // One seat step: she rides on `seat` as a child and, when `slide`, moves toward its
    // position by kSlideSpeed and turns toward its orientation by kTurnSpeed this frame.
    static void ride(engine::Transform& her, engine::Transform& seat, float deltaTime, bool slide);
    // Sets her down at `handler` (a step toward `seat`, facing nearly as the handler does),
    // detached, solid, dynamic and at rest, with `parameter` off and following again.
    static void setDown(const Companion& her, std::string_view parameter, const engine::Transform& handler,
                        const engine::Transform& seat, float deltaTime);
};

}  // namespace game
