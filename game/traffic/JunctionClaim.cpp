/*
 * Keeps a queue of cars asking for a junction, ordered by the time of asking. A car calls request
 * until it returns true and release when done; settle grants the right of way to the first claim
 * in line whose grant has not run out.
 */
#include "game/traffic/JunctionClaim.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/WaysControl.h"

namespace game {

// Looks on the junction's own object, then on its direct parent only; null when neither has a
// claim component.
JunctionClaim* JunctionClaim::of(const WaysControl& junction) {
    engine::GameObject& object = junction.gameObject();
    if (JunctionClaim* own = object.getComponent<JunctionClaim>()) return own;
    const engine::Transform* parent = object.transform().parent();
    return parent != nullptr ? parent->gameObject().getComponent<JunctionClaim>() : nullptr;
}

// A negative grantedAt means not granted yet. The walk stops at the first live grant, so cars
// behind it wait; an expired one is passed over but stays listed.
JunctionClaim::Claim* JunctionClaim::settle(double now) {
    std::erase_if(claims_, [](const Claim& c) { return !c.car; });
    for (Claim& c : claims_) {
        if (c.grantedAt < 0) c.grantedAt = now;
        if (now - c.grantedAt <= kTimeout) return &c;
    }
    return nullptr;
}

bool JunctionClaim::request(AIVehicle& car) {
    const double now = time().time();
    auto own = std::find_if(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.car == &car; });
    if (own == claims_.end()) {
        Claim c;
        c.car = car;
        c.carId = car.gameObject().id().asInteger();
        c.askedAt = now;
        // Equal times are settled by the smaller id: of cars 7 and 3 asking together, 3 goes
        // first.
        const auto later = std::find_if(claims_.begin(), claims_.end(), [&](const Claim& o) {
            return o.askedAt > c.askedAt || (o.askedAt == c.askedAt && o.carId > c.carId);
        });
        own = claims_.insert(later, c);
    }
    // A car let go before keeps its right of way until it releases it.
    if (own->grantedAt >= 0) return true;
    const Claim* first = settle(now);
    return first != nullptr && first->car == &car;
}

void JunctionClaim::release(const AIVehicle& car) {
    std::erase_if(claims_, [&](const Claim& c) { return !c.car || c.car == &car; });
}

// Only reads: it grants nothing, and passes over an expired grant even though request still
// returns true for that car.
const AIVehicle* JunctionClaim::holder() const {
    const double now = time().time();
    for (const Claim& c : claims_)
        if (c.car && c.grantedAt >= 0 && now - c.grantedAt <= kTimeout) return c.car.get();
    return nullptr;
}

}  // namespace game
