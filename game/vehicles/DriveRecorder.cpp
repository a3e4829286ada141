/*
 * Sums up a car's drive and turns it into JSON on request. Each physics step updates distance and
 * top speed, then adds a path point if one is due; report() only reads the results.
 */
#include "game/vehicles/DriveRecorder.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

void DriveRecorder::start() {
    car_ = gameObject().getComponent<VehicleControl>();
    last_ = transform().position();
    nextSample_ = time().timeSinceLevelLoad();
}

void DriveRecorder::fixedUpdate() {
    const VehicleControl& car = *car_;
    const engine::Vec3 p = transform().position();
    // A non-finite position leaves last_ alone, so the next finite one is measured from the last
    // good place.
    if (engine::math::isFinite(p)) {
        // Height is left out: a move of (3, 2, 4) adds 5.
        distance_ += glm::length(engine::Vec3(p.x - last_.x, 0, p.z - last_.z));
        last_ = p;
    }
    topSpeed_ = std::max(topSpeed_, car.speed);
    // The tolerance keeps clock rounding from delaying a due point by a whole step.
    if (time().timeSinceLevelLoad() + 1e-6 >= nextSample_) sample(car);
}

void DriveRecorder::sample(const VehicleControl& car) {
    const double now = time().timeSinceLevelLoad();
    path_.push_back({float(now), transform().position(), car.speed, car.currentGear});
    nextSample_ = now + std::max(0.0f, sampleSeconds);
}

nlohmann::json DriveRecorder::report() const {
    nlohmann::json points = nlohmann::json::array();
    for (const Sample& s : path_)
        points.push_back({{"t", s.time}, {"x", s.position.x}, {"y", s.position.y}, {"z", s.position.z},
                          {"speed", s.speed}, {"gear", s.gear}});
    return {{"topSpeed", topSpeed_}, {"distance", distance_}, {"path", points}};
}

}  // namespace game
