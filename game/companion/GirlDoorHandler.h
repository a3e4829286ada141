#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Collider;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class CarComponents;

// The companion's boarding handler, on the trigger beside a car's passenger door; the
// car's CarComponents names it in `_girldoorhandler`.
//
// When the companion (an object with GirlAI) walks into the trigger while the player sits
// in this car (a direct child "PlayerController" under the record's `sitPoint`), she plays
// "OPEN_DOOR" with her capsule a trigger and her body kinematic; the passenger door opens
// from 0.5 s and shuts from 2.5 s; she rides on `GirlSitPoint` from then on and, once her
// animation passes 0.8, slides onto it; at 3 s her GirlAI goes off and GirlSitIK pins her.
// OutGirlDoor, called by the car's way out, sets her down by this trigger 3.1 s later,
// following again, and swings the door open and shut once more.
//
// She is taken only while no vehicle holds her, and every timed step acts only while the
// seat generation it began with is current (see CompanionSeat): a second entry, a leave
// called every frame or a leave left over from an earlier ride never starts a second
// sequence nor sets her down from a seat this car does not hold.
class GirlDoorHandler : public engine::Component {
public:
    static constexpr float kSeatedAfter = 3;       // s from her entry to seated and pinned
    static constexpr float kReleaseAfter = 3.1f;   // s from OutGirlDoor to her set-down
    static constexpr float kDoorSpeed = 300;       // deg/s, every turn of the passenger door
    static constexpr float kDoorOpenYaw = -45;     // degrees, the door open
    static constexpr float kOpenFrom = 0.5f;       // s of openTimer: the door opens...
    static constexpr float kShutFrom = 2.5f;       // ...and shuts behind her
    static constexpr float kLeaveOpenFrom = 0.1f;  // s of closeTimer: the door opens...
    static constexpr float kLeaveShutFrom = 1.5f;  // ...and shuts after she is out
    static constexpr float kSlideFrom = 0.8f;      // normalized time of her animation

    engine::Required<CarComponents> CarCompont;
    float openTimer = 0;   // s while boarding
    float closeTimer = 0;  // s while leaving
    engine::Required<engine::Animator> girlAnimator;  // stored at boarding
    engine::Ref<engine::Transform> girl;              // stored at boarding, kept afterwards
    engine::Required<engine::Transform> RightDoor;    // closed at Euler (0, 0, 0), open (0, -45, 0)
    engine::Required<engine::Transform> GirlSitPoint;
    bool boarding = false;
    bool leaving = false;

    // Starts her way out of this car. Main thread, any time; with no companion ever
    // boarded here, or while a way out is already under way, it does nothing.
    virtual void OutGirlDoor();

    // Adds the handler to a car built as content::CarModel names its children (its
    // trigger "GirlTrigger", the door "DoorRight", the seat "GirlSitPoint") and names it
    // in the car's CarComponents. Call after CarComponents::fit, while the car is built.
    static GirlDoorHandler& fit(engine::GameObject& car);

    void onTriggerEnter(engine::Collider& other) override;
    void update() override;

private:
    engine::Coroutine BoardingSequence(uint64_t generation);
    engine::Coroutine LeavingSequence(uint64_t generation);

    bool leavePending_ = false;
};

}  // namespace game
