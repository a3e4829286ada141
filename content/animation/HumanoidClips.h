#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class AnimationClip;
}

namespace content {

// The clips the game's humans play, made in code for the rig of HumanoidRig.h. Built
// once, on the first call of get(), and shared by every animator. Clips that move the
// character carry root motion (walk 1.4 m/s, run 3.5 m/s and so on); the entry and
// seated clips do not: the game glides the character itself. Each clip's name is its
// field's name with a capital first letter ("Walk", "SitDriveCar").
class HumanoidClips {
public:
    using Clip = std::shared_ptr<const engine::AnimationClip>;

    static const HumanoidClips& get();

    // On foot (looping).
    Clip idle, walk, run, turnLeft, turnRight, crouchIdle, crouchWalk;
    // Airborne (looping poses): rising after take-off, then falling.
    Clip jumpUp, fall;
    // Car, in the order of the way in and out (once each, except the seated loop).
    Clip openCarDoor, slideIntoSeat, pullDoorShut, sitDriveCar, getOutCar, closeCarDoor, bailOut;
    // Motorbike.
    Clip getOnBike, rideBike, getOffBike;
    // Passenger poses (looping) and the companion's run (looping, with root motion).
    Clip sitPassengerCar, sitPassengerBike, companionRun;
    // The companion getting into a car (once): she reaches for the door, steps back from
    // it and sits down from halfway, ending in the passenger's seated pose.
    Clip companionGetInCar;

    // Every clip above, and one by name (null when unknown).
    std::vector<Clip> all() const;
    Clip byName(std::string_view name) const;

private:
    HumanoidClips();
};

}  // namespace content
