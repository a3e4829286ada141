#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Input.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;

namespace {

// A car whose steps are switched off after its start, so only the shift calls move its gears.
VehicleControl& gearCar(CarScene& cs, bool automatic) {
    VehicleControl& car = cs.addCar(VehicleStatus::EmptyOn, {0, 0, 0}, [automatic](VehicleControl& vc) {
        vc.carSetting.automaticGear = automatic;
    });
    cs.steps(1);
    car.setEnabled(false);
    return car;
}

struct Gear {
    int gear;
    bool neutral;
    friend bool operator==(const Gear&, const Gear&) = default;
};
std::ostream& operator<<(std::ostream& o, const Gear& g) { return o << g.gear << (g.neutral ? "N" : ""); }

TEST(Gearbox, ManualSequenceReverseNeutralForwardWithLockOuts) {
    CarScene cs;
    VehicleControl& car = gearCar(cs, false);
    ASSERT_EQ((Gear{car.currentGear, car.NeutralGear}), (Gear{0, true}));
    struct Step {
        char call;    // 'U' up, 'D' down
        double wait;  // s of frames before the call
        Gear after;
    };
    const Step steps[] = {
        {'D', 0, {0, false}},    // neutral -> reverse
        {'D', 0.2, {0, false}},  // nothing below reverse
        {'U', 0, {0, true}},     // reverse -> neutral
        {'U', 0.5, {0, true}},   // within 1 s of the last shift up: ignored
        {'U', 0.6, {1, false}},  // neutral -> 1
        {'U', 1.1, {2, false}},
        {'D', 0.5, {2, false}},  // a shift up blocks shifting down too
        {'D', 0.6, {1, false}},
        {'D', 0.05, {1, false}},  // a shift down blocks for 0.1 s
        {'D', 0.1, {0, true}},    // 1 -> neutral
    };
    for (const Step& s : steps) {
        cs.world().run(s.wait, 0.02f);
        s.call == 'U' ? car.ShiftUp() : car.ShiftDown();
        EXPECT_EQ((Gear{car.currentGear, car.NeutralGear}), s.after) << s.call << " after " << s.wait;
    }
    // Up to the top gear, then no further.
    for (int i = 0; i < 8; ++i) {
        cs.world().run(1.05, 0.02f);
        car.ShiftUp();
    }
    EXPECT_EQ((Gear{car.currentGear, car.NeutralGear}), (Gear{5, false}));
}

TEST(Gearbox, AutomaticGoesStraightBetweenReverseAndFirst) {
    CarScene cs;
    VehicleControl& car = gearCar(cs, true);
    car.currentGear = 1;
    car.ShiftDown();
    EXPECT_EQ((Gear{car.currentGear, car.NeutralGear}), (Gear{0, false}));
    car.ShiftDown();  // nothing below reverse, and no lock-out taken
    cs.world().run(0.12, 0.02f);
    car.ShiftUp();
    EXPECT_EQ((Gear{car.currentGear, car.NeutralGear}), (Gear{1, false}));
}

TEST(Gearbox, GearKeysWorkOnlyForThePlayersManualCar) {
    struct Case {
        VehicleStatus status;
        bool automatic;
        int gearAfterPageUp;
    };
    const Case cases[] = {{VehicleStatus::Player, false, 1}, {VehicleStatus::Player, true, 0},
                          {VehicleStatus::AI, false, 0}, {VehicleStatus::EmptyOn, false, 0}};
    for (const Case& c : cases) {
        CarScene cs;
        VehicleControl& car = cs.addCar(c.status, {0, 0, 0}, [&](VehicleControl& vc) {
            vc.carSetting.automaticGear = c.automatic;
        });
        cs.steps(1);
        car.currentGear = 0;
        car.NeutralGear = !c.automatic;
        cs.world().input().postKey(engine::Key::PageUp, true);
        cs.steps(1);
        cs.world().input().postKey(engine::Key::PageUp, false);
        cs.steps(1);
        EXPECT_EQ(car.currentGear, c.gearAfterPageUp) << int(c.status) << " automatic " << c.automatic;
        if (c.status == VehicleStatus::Player) {
            // The gearbox state is mirrored for the player's car.
            EXPECT_EQ(aiOf(car).currentGear, car.currentGear);
            EXPECT_EQ(aiOf(car).neutralGear, car.NeutralGear);
            EXPECT_EQ(aiOf(car).automaticGear, c.automatic);
        }
    }
}

// Full throttle, then coasting: every automatic shift happens at its threshold, and
// shifts are spaced by their lock-outs.
TEST(Gearbox, AutomaticShiftsAtTheRpmThresholds) {
    CarScene cs;
    // From one end of the ground, so the whole run stays on it.
    VehicleControl& car = cs.addCar(VehicleStatus::AI, {0, 0, -900});
    aiOf(car).AIAccel = 1;
    struct Shift {
        double time;
        int from, to;
        float rpmBefore, speedBefore;
    };
    std::vector<Shift> shifts;
    int gear = 0;
    float rpm = 0, speed = 0;
    for (int i = 0; i < 1200; ++i) {
        if (i == 300) aiOf(car).AIAccel = 0;
        cs.steps(1);
        if (car.currentGear != gear)
            shifts.push_back({cs.world().time().timeSinceLevelLoad(), gear, car.currentGear, rpm, speed});
        gear = car.currentGear;
        rpm = car.motorRPM;
        speed = car.speed;
    }
    int ups = 0, downs = 0;
    for (size_t i = 0; i < shifts.size(); ++i) {
        const Shift& s = shifts[i];
        SCOPED_TRACE(testing::Message() << "shift " << s.from << "->" << s.to << " at " << s.time);
        if (s.from == 0) continue;  // reverse to first when setting off
        if (s.to > s.from) {
            ++ups;
            EXPECT_GT(s.rpmBefore, car.carSetting.shiftUpRPM);
            EXPECT_GT(s.speedBefore, 10);
        } else {
            ++downs;
            EXPECT_LT(s.rpmBefore, car.carSetting.shiftDownRPM);
        }
        const double gap = s.time - shifts[i - 1].time;
        EXPECT_GE(gap + 1e-6, shifts[i - 1].to > shifts[i - 1].from ? 1.0 : 0.1);
    }
    EXPECT_GE(ups, 3);
    EXPECT_GE(downs, 2);
}

}  // namespace
