#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class AIVehicle;
class WaysControl;

// Right of way at a junction: one traffic car at a time crosses it, first come first
// served. A car asks for the junction from the last way point before it (while no red
// light holds it there) and keeps its claim until it has crossed; cars that ask while
// another holds the junction wait at that way point in the order they asked (by game time,
// then by their object's id), so crossing cars never meet in the middle.
//
// A car that holds the junction for more than kTimeout seconds (blocked by a crash, or
// by a car that stands where it wants to go) no longer keeps the others out: the next
// one in order goes, so no claim can lock a junction. Claims of cars that are gone are
// dropped.
//
// It sits on the object that groups a junction's junction objects (one per arriving
// lane), or on a lone junction object; `of` finds it from either. Main thread only.
class JunctionClaim : public engine::Component {
public:
    static constexpr double kTimeout = 10;  // s a car may hold the junction before the next goes

    // The claim that covers junction object `junction`: on it, else on its parent.
    static JunctionClaim* of(const WaysControl& junction);

    // Asks for the junction for `car` (a first ask puts it in line); true when it may go:
    // it is the first in line whose claim has not run out.
    bool request(AIVehicle& car);
    // Takes `car` out of line, whether it crossed or not.
    void release(const AIVehicle& car);

    // The car that may cross now, if any: for tests and tools.
    const AIVehicle* holder() const;
    int waiting() const { return int(claims_.size()); }

private:
    struct Claim {
        engine::Ref<AIVehicle> car;
        uint64_t carId = 0;
        double askedAt = 0;
        double grantedAt = -1;  // game time it was let go; negative while it waits
    };
    // Drops the claims of cars that are gone and lets the first live claim go.
    Claim* settle(double now);

    std::vector<Claim> claims_;  // in order of asking, then of car id
};

}  // namespace game
