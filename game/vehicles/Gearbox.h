#pragma once

namespace game {

// The gear lever shared by the car's and the motorbike's controllers. Gear 0 is reverse;
// a manual gearbox goes reverse, neutral, 1, 2, ... An accepted shift up blocks the lever
// for 1 s, a shift down for 0.1 s (level time, `now`).
struct Gearbox {
    int& currentGear;
    bool& neutral;
    float& nextShiftTime;
    int gearCount;
    bool automatic;

    void shiftUp(double now) const {
        if (now < nextShiftTime) return;
        if (currentGear >= gearCount - 1) return;
        if (automatic || currentGear != 0) {
            ++currentGear;
        } else if (neutral) {
            currentGear = 1;
            neutral = false;
        } else {
            neutral = true;
        }
        nextShiftTime = float(now + 1);
    }

    void shiftDown(double now) const {
        if (now < nextShiftTime) return;
        if (currentGear <= 0 && !neutral) return;
        if (automatic) {
            // An automatic gearbox is never in neutral after its vehicle's start step;
            // before it, gear 0 is still the bottom.
            if (currentGear <= 0) return;
            --currentGear;
        } else if (currentGear == 0) {
            neutral = false;
        } else if (currentGear == 1) {
            currentGear = 0;
            neutral = true;
        } else {
            --currentGear;
        }
        nextShiftTime = float(now + 0.1);
    }
};

}  // namespace game
