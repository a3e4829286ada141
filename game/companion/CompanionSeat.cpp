/*
 * Tracks who holds the companion and under which generation: take raises the number, allows
 * compares against it, and release frees the seat.
 */
#include "game/companion/CompanionSeat.h"

#include "engine/core/Time.h"

namespace game {

uint64_t CompanionSeat::take(engine::Component& holder, const std::string& vehicle) {
    holder_ = holder;
    events_.push_back({vehicle, time().timeSinceLevelLoad(), true});
    // Counted up before it is returned, so the first boarding gets 1 and 0 means none yet.
    return ++generation_;
}

bool CompanionSeat::allows(const engine::Component& holder, uint64_t generation) const {
    const engine::Component* now = holder_.get();
    return generation == generation_ && (now == nullptr || now == &holder);
}

void CompanionSeat::release(const engine::Component& holder, const std::string& vehicle) {
    // A handler that no longer holds the seat cannot free it for another, yet its release is still
    // logged.
    if (holder_.get() == &holder) holder_.reset();
    events_.push_back({vehicle, time().timeSinceLevelLoad(), false});
}

}  // namespace game
