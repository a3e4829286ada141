/*
 * Checks a bike's start and its gearbox on motorbikes built by CarScene. Each test adds a bike,
 * lets its start run through flushStarts or a first step, and then reads or overwrites its public
 * state; the start has to come first because it sets up the wheels and the gear state. Some
 * gearbox tests use gearBike, which switches the bike's own steps off, and call the shifts
 * directly. The others leave the bike running and feed it AI fields or key events for the next
 * step.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

TEST(BikeSetup, BuildsTwoNamedWheelCollidersInTheMiddlePlane) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn, {3, 0, 0}, [](BikeControl& bc) {
        // Wheel models off the middle plane still get colliders at local x = 0.
        bc.bikeWheels.wheels.AxleFront->setLocalPosition(bc.bikeWheels.wheels.AxleFront->localPosition() + Vec3(0.2f, 0, 0));
        bc.bikeWheels.setting.Weight = 345;
    });
    cs.scene().flushStarts();
    ASSERT_EQ(bike.wheels().size(), 2u);
    const char* names[] = {"WheelFrontWheelCollider", "WheelBackWheelCollider"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const bike::WheelData& w = bike.wheels()[i];
        const engine::WheelCollider& c = *w.collider;
        EXPECT_EQ(c.gameObject().name(), names[i]);
        EXPECT_EQ(c.transform().parent(), &bike.transform());
        EXPECT_FLOAT_EQ(c.transform().localPosition().x, 0);
        EXPECT_NEAR(c.transform().localPosition().y, 0.3f, 1e-5f);
        EXPECT_FLOAT_EQ(c.suspensionDistance(), 0.2f);
        EXPECT_FLOAT_EQ(c.suspensionSpring().spring, 35000);
        EXPECT_FLOAT_EQ(c.suspensionSpring().damper, 4000);
        EXPECT_FLOAT_EQ(c.radius(), 0.3f);
        EXPECT_FLOAT_EQ(c.mass(), 345);
        EXPECT_FLOAT_EQ(c.forwardFriction().asymptoteValue, 0.5f);
        EXPECT_FLOAT_EQ(c.forwardFriction().extremumSlip, 0.4f);
        EXPECT_FLOAT_EQ(c.forwardFriction().asymptoteSlip, 0.8f);
        EXPECT_FLOAT_EQ(c.sidewaysFriction().asymptoteValue, 0.75f);
        EXPECT_FLOAT_EQ(c.sidewaysFriction().extremumSlip, 0.2f);
        EXPECT_FLOAT_EQ(c.sidewaysFriction().asymptoteSlip, 0.5f);
        EXPECT_FLOAT_EQ(c.forwardFriction().stiffness, 1);
        // Entry 0 is the front wheel, which steers up to 30 and has no drive; entry 1 is the back
        // wheel, which drives and has no steering.
        EXPECT_FLOAT_EQ(w.maxSteer, i == 0 ? 30.0f : 0.0f);
        EXPECT_EQ(w.drive, i == 1);
        EXPECT_EQ(w.startPosition, w.axle->localPosition());
        EXPECT_FLOAT_EQ(w.spinAngle, 0);
    }
    EXPECT_EQ(bike.wheels()[0].wheelModel.get(), bike.bikeWheels.wheels.wheelFront.get());
    EXPECT_EQ(bike.steerRestRotation, bike.bikeSetting.bikeSteer->localRotation());
    EXPECT_FALSE(bodyOf(bike).isKinematic());
}

TEST(BikeSetup, StartStateDependsOnOccupancyAndGearbox) {
    struct Case {
        VehicleStatus status;
        bool automatic;
        bool lightEnabled, soundsMuted, neutral;
    };
    // Only the EmptyOff row expects a dark brake light and muted sounds. Neutral goes with the
    // gearbox instead: the manual rows start in gear 0 with the neutral flag, the automatic ones
    // in gear 0 without it.
    const Case cases[] = {
        {VehicleStatus::EmptyOff, true, false, true, false},
        {VehicleStatus::EmptyOn, true, true, false, false},
        {VehicleStatus::AI, false, true, false, true},
        {VehicleStatus::Player, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        CarScene cs;
        BikeControl& bike = cs.addBike(c.status, {0, 0, 0}, [&](BikeControl& bc) {
            bc.bikeSetting.automaticGear = c.automatic;
            // The light is switched on before the start, so finding it off for EmptyOff shows that
            // the start did it.
            bc.bikeLights.brakeLights[0]->setEnabled(true);
        });
        cs.scene().flushStarts();
        EXPECT_EQ(bike.bikeLights.brakeLights[0]->enabled(), c.lightEnabled);
        EXPECT_EQ(bike.soundsMuted, c.soundsMuted);
        EXPECT_EQ(bike.NeutralGear, c.neutral);
        EXPECT_EQ(bike.currentGear, 0);
        EXPECT_EQ(aiOf(bike).horn.get(), bike.bikeSounds.horn.get());
    }
}

// A bike whose own steps are switched off after its start, so only the shift calls move its gears.
BikeControl& gearBike(CarScene& cs, bool automatic) {
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn, {0, 0, 0},
                                   [automatic](BikeControl& bc) { bc.bikeSetting.automaticGear = automatic; });
    // One step lets the start choose the gear state before the bike is switched off. Time still
    // passes in later world runs, so shift lock-outs go on expiring.
    cs.steps(1);
    bike.setEnabled(false);
    return bike;
}

// Gear number and neutral flag compared as one value. In a manual box reverse and neutral both
// have number 0, so the flag alone separates them.
struct Gear {
    int gear;
    bool neutral;
    friend bool operator==(const Gear&, const Gear&) = default;
};
std::ostream& operator<<(std::ostream& o, const Gear& g) { return o << g.gear << (g.neutral ? "N" : ""); }

TEST(BikeGearbox, ManualOrderReverseNeutralFirstWithLockOuts) {
    CarScene cs;
    BikeControl& bike = gearBike(cs, false);
    ASSERT_EQ((Gear{bike.currentGear, bike.NeutralGear}), (Gear{0, true}));
    struct Step {
        char call;    // 'U' up, 'D' down
        double wait;  // s of frames before the call
        Gear after;
    };
    // Each wait counts from the previous call, accepted or not. After the accepted shift to
    // neutral, the call 0.5 s later is refused, and the one 0.6 s after that works because 1.1 s
    // have passed in total: a refused call does not extend the lock-out. The down calls after 0.04
    // s and 0.08 s show the same for the 0.1 s lock.
    const Step steps[] = {
        {'D', 0, {0, false}},     // neutral -> reverse
        {'D', 0.2, {0, false}},   // nothing below reverse
        {'U', 0, {0, true}},      // reverse -> neutral
        {'U', 0.5, {0, true}},    // within 1 s of a shift up: ignored
        {'U', 0.6, {1, false}},   // neutral -> 1
        {'U', 1.1, {2, false}},
        {'D', 0.5, {2, false}},   // a shift up blocks shifting down too
        {'D', 0.6, {1, false}},
        {'D', 0.04, {1, false}},  // a shift down blocks for 0.1 s
        {'D', 0.08, {0, true}},   // 1 -> neutral
        {'D', 0.12, {0, false}},  // neutral -> reverse
    };
    for (const Step& s : steps) {
        cs.world().run(s.wait, 0.02f);
        s.call == 'U' ? bike.ShiftUp() : bike.ShiftDown();
        EXPECT_EQ((Gear{bike.currentGear, bike.NeutralGear}), s.after) << s.call << " after " << s.wait;
    }
    // Up to the top gear of six ratios, then no further, and no new lock-out there.
    for (int i = 0; i < 8; ++i) {
        // The table ends in reverse, so the accepted calls give neutral, 1, 2, 3, 4 and 5, and the
        // last two of the eight find the top gear. Waiting 1.05 s outlasts the 1 s lock.
        cs.world().run(1.05, 0.02f);
        bike.ShiftUp();
    }
    EXPECT_EQ((Gear{bike.currentGear, bike.NeutralGear}), (Gear{5, false}));
    // An accepted shift would move this time forward, so an unchanged value shows that the call at
    // the top gear set no lock.
    const float lock = bike.nextShiftTime;
    cs.world().run(1.05, 0.02f);
    bike.ShiftUp();
    EXPECT_EQ(bike.nextShiftTime, lock);
}

TEST(BikeGearbox, AutomaticNeverShowsNeutral) {
    CarScene cs;
    BikeControl& bike = gearBike(cs, true);
    bike.ShiftDown();  // nothing below gear 0
    EXPECT_EQ((Gear{bike.currentGear, bike.NeutralGear}), (Gear{0, false}));
    bike.ShiftUp();
    EXPECT_EQ((Gear{bike.currentGear, bike.NeutralGear}), (Gear{1, false}));
    cs.world().run(1.02, 0.02f);
    bike.ShiftDown();
    EXPECT_EQ((Gear{bike.currentGear, bike.NeutralGear}), (Gear{0, false}));
}

TEST(BikeGearbox, AutomaticDecisionsOfOnePhysicsStep) {
    struct Case {
        const char* what;
        int gear;
        float accel;
        bool brake;
        float velocity;  // m/s forward
        float rpm;
        int after;
    };
    // The speed limits are not in m/s: 2 m/s is speed 5.4, a factor of 2.7. So 5 m/s is 13.5,
    // above the limit of 10, while 3.7 m/s is 9.99 and just misses it. The three rows after the
    // shift from gear 2 to 3 each change one input of it.
    const Case cases[] = {
        {"from rest with throttle", 0, 0.5f, false, 0, 0, 1},
        {"gear 0 at speed 5.4", 0, 0.5f, false, 2, 0, 0},
        {"up above 4000 over speed 10", 2, 1, false, 5, 4100, 3},
        {"not with the hand brake", 2, 1, true, 5, 4100, 2},
        {"not at speed 10 or less", 2, 1, false, 3.7f, 4100, 2},
        {"not at 4000 or less", 2, 1, false, 5, 3900, 2},
        {"down below 1500 in gear 2", 2, 0, false, 5, 1400, 1},
        {"not down from gear 1", 1, 0, false, 5, 1000, 1},
        {"gear 1 back to 0 at rest", 1, -1, false, 0, 0, 0},
        {"gear 1 not back to 0 while rolling", 1, -1, false, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarScene cs;
        BikeControl& bike = cs.addBike(VehicleStatus::AI);
        cs.steps(1);
        // These are written after the first step, since the start puts the bike in gear 0, and the
        // next step then decides from them.
        bike.currentGear = c.gear;
        bike.motorRPM = c.rpm;
        AIVehicle& ai = aiOf(bike);
        ai.AIAccel = c.accel;
        ai.AIBrake = c.brake;
        bodyOf(bike).setVelocity({0, 0, c.velocity});
        cs.steps(1);
        EXPECT_EQ(bike.currentGear, c.after);
    }
}

TEST(BikeGearbox, GearKeysWorkOnlyForThePlayersManualBike) {
    struct Case {
        VehicleStatus status;
        bool automatic;
        int after;
    };
    const Case cases[] = {
        {VehicleStatus::Player, false, 1},
        {VehicleStatus::Player, true, 0},
        {VehicleStatus::AI, false, 0},
        {VehicleStatus::EmptyOn, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        CarScene cs;
        BikeControl& bike = cs.addBike(c.status, {0, 0, 0}, [&](BikeControl& bc) { bc.bikeSetting.automaticGear = c.automatic; });
        cs.steps(2);
        bike.currentGear = 0;
        // A manual box begins at neutral here, so one accepted PageUp leads to gear 1; from
        // reverse it would lead to neutral and leave the number at 0.
        bike.NeutralGear = !c.automatic;
        cs.world().input().postKey(engine::Key::PageUp, true);
        cs.steps(1);
        cs.world().input().postKey(engine::Key::PageUp, false);
        EXPECT_EQ(bike.currentGear, c.after);
    }
}

TEST(BikeGearbox, AGearOutsideTheListIsBroughtBackIntoIt) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::AI, {0, 0, 0}, [](BikeControl& bc) { bc.bikeSetting.automaticGear = false; });
    cs.steps(1);
    // Six ratios make 5 the highest valid index. The box is manual, so no automatic shift
    // interferes with the correction.
    bike.currentGear = 9;
    cs.steps(1);
    EXPECT_EQ(bike.currentGear, 5);
    bike.currentGear = -3;
    cs.steps(1);
    EXPECT_GE(bike.currentGear, 0);
    EXPECT_TRUE(std::isfinite(bike.motorRPM));
}

TEST(BikeGearbox, AnEmptyRatioListStopsTheStepsWithoutTouchingTheBike) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::AI);
    cs.steps(1);
    bike.bikeSetting.gears.clear();
    // With ratios present, throttle from rest would take gear 1 and drive the back wheel, so the
    // unchanged gear and the zero torque on wheel 1 come from the empty list.
    aiOf(bike).AIAccel = 1;
    const float rpm = bike.motorRPM;
    cs.steps(5);
    EXPECT_EQ(bike.currentGear, 0);
    EXPECT_EQ(bike.motorRPM, rpm);
    EXPECT_EQ(bike.wheels()[1].collider->motorTorque(), 0);
}

}  // namespace
