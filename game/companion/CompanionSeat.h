#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Who holds the companion in a vehicle seat, on her object beside GirlAI. Each boarding
// takes the seat for its handler under a new generation; the handler's timed steps carry
// the generation they were started with and act only while it is still current, so a
// sequence left over from an earlier ride never pins her or sets her down from a seat it
// does not hold. Also keeps her boardings and releases for the run report.
class CompanionSeat : public engine::Component {
public:
    struct Event {
        std::string vehicle;  // the vehicle root's name
        double at = 0;        // level time (s)
        bool boarded = true;  // false: released
    };

    // Takes the seat for `holder` (a boarding handler on `vehicle`); returns the new generation.
    uint64_t take(engine::Component& holder, const std::string& vehicle);
    // Whether a step of `holder` started under `generation` may still act: no boarding has
    // happened since, and the seat is `holder`'s or free.
    bool allows(const engine::Component& holder, uint64_t generation) const;
    // Frees the seat (when `holder` has it) and records the release.
    void release(const engine::Component& holder, const std::string& vehicle);

    uint64_t generation() const { return generation_; }
    // The handler holding her, or null while she is on foot.
    engine::Component* holder() const { return holder_.get(); }
    const std::vector<Event>& events() const { return events_; }

private:
    engine::Ref<engine::Component> holder_;
    uint64_t generation_ = 0;
    std::vector<Event> events_;
};

}  // namespace game
