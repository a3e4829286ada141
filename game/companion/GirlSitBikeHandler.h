#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class BikeComponents;

// The companion's pillion handler, on the trigger beside a motorbike's pillion seat; the
// bike's BikeComponents names it in `_GirlSitBikeHandler`.
//
// When the companion (an object with GirlAI) walks into the trigger while the player sits
// on this bike (a direct child "PlayerController" under the record's `sitPoint`), her
// GirlAI stops at once, "BIKE" goes on, her capsule becomes a trigger and her body
// kinematic, and she rides on `GirlSitPoint`, sliding onto it; after 1 s GirlSitIK lets go
// and GirlSitBikeIK pins her to this bike's four passenger targets. OutGirlBike, called by
// the dismount, sets her down by this trigger 1.5 s later, following again.
//
// As with the car: she is taken only while no vehicle holds her, and the timed steps act
// only while the seat generation they began with is current (see CompanionSeat).
class GirlSitBikeHandler : public engine::Component {
public:
    static constexpr float kPinnedAfter = 1;       // s from her entry to her pinned pose
    static constexpr float kReleaseAfter = 1.5f;   // s from OutGirlBike to her set-down

    struct IKPointsClass {
        engine::Required<engine::Transform> rightHand;
        engine::Required<engine::Transform> leftHand;
        engine::Required<engine::Transform> rightFoot;
        engine::Required<engine::Transform> leftFoot;
    };

    IKPointsClass IKPoints;  // the passenger's targets on this bike
    bool riding = false;
    engine::Required<BikeComponents> BikeCompont;
    engine::Ref<engine::Transform> girl;  // stored at boarding, kept afterwards
    engine::Required<engine::Transform> GirlSitPoint;

    // Starts her way off this bike. Main thread, any time; with no companion ever boarded
    // here, or while a way off is already under way, it does nothing.
    virtual void OutGirlBike();

    // Adds the handler to a bike built as content::BikeModel names its children (its
    // trigger "PassengerTrigger", the seat "Body/PassengerSitPoint", the targets
    // "Body/PassengerRightHand" and so on) and names it in the bike's BikeComponents.
    // Call after BikeComponents::fit, while the bike is built.
    static GirlSitBikeHandler& fit(engine::GameObject& bike);

    void onTriggerEnter(engine::Collider& other) override;
    void update() override;

private:
    engine::Coroutine BoardingSequence(uint64_t generation);
    engine::Coroutine LeavingSequence(uint64_t generation);

    bool leavePending_ = false;
};

}  // namespace game
