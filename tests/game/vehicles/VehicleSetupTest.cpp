/*
 * Builds cars in a small scene and checks what their start step creates from the settings, then
 * how later steps behave when references are absent or destroyed. Settings passed in the addCar
 * callback are in place before the start step, whereas changes made afterwards test what a running
 * car picks up. Missing optional parts leave the car driving silently, while missing required
 * parts make it skip the step and log a single line.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

TEST(VehicleSetup, BuildsFourNamedWheelCollidersWithTheDesignerSettings) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::EmptyOn, {0, 0, 0}, [](VehicleControl& vc) {
        vc.carWheels.setting.Distance = 0.3f;  // e.g. the body-colour customiser's random travel
        vc.carWheels.wheels.backWheelDrive = false;
        vc.carSetting.springs = 30000;
    });
    cs.steps(1);
    ASSERT_EQ(car.wheels().size(), 4u);
    const char* names[] = {"WheelFRWheelCollider", "WheelFLWheelCollider", "WheelBRWheelCollider",
                           "WheelBLWheelCollider"};
    // Wheels come in the order front right, front left, back right, back left, so an index below 2
    // means a front wheel. Only those steer, up to 25 degrees, and with backWheelDrive off only
    // those are driven.
    for (size_t i = 0; i < 4; ++i) {
        const WheelData& w = car.wheels()[i];
        const engine::WheelCollider& c = *w.collider;
        EXPECT_EQ(c.gameObject().name(), names[i]);
        EXPECT_EQ(c.transform().parent(), &car.transform());
        EXPECT_FLOAT_EQ(c.suspensionDistance(), 0.3f);
        EXPECT_FLOAT_EQ(c.suspensionSpring().spring, 30000);
        EXPECT_FLOAT_EQ(c.suspensionSpring().damper, 1500);
        EXPECT_FLOAT_EQ(c.radius(), 0.34f);
        EXPECT_FLOAT_EQ(c.mass(), 1000);
        EXPECT_FLOAT_EQ(c.forwardFriction().asymptoteSlip, 20);
        EXPECT_FLOAT_EQ(c.sidewaysFriction().asymptoteValue, 7500);
        EXPECT_FLOAT_EQ(w.maxSteer, i < 2 ? 25.0f : 0.0f);
        EXPECT_EQ(w.drive, i < 2);
        EXPECT_FLOAT_EQ(w.colliderBaseY, 0.34f);  // the model's local height
        EXPECT_LT(glm::length(w.startPosition - c.transform().localPosition()), 1e-5f);
    }
    // The start step raised the car by one unit before building the wheels.
    EXPECT_NEAR(car.wheels()[0].collider->transform().position().y, 1.34f, 0.05f);
    // Travel changed after the start step only reaches the hanging height of the models.
    car.carWheels.setting.Distance = 0.5f;
    cs.steps(1);
    EXPECT_FLOAT_EQ(car.wheels()[0].collider->suspensionDistance(), 0.3f);
}

TEST(VehicleSetup, StartStateDependsOnOccupancyAndGearbox) {
    struct Case {
        // EmptyOff is the one status here that starts with its lights off and an unmute pending.
        // Neutral follows the gearbox instead: the two manual cars start in it and the two
        // automatic ones do not.
        VehicleStatus status;
        bool automatic;
        bool lightsEnabled, unmutePending, neutral;
    };
    const Case cases[] = {
        {VehicleStatus::EmptyOff, true, false, true, false},
        {VehicleStatus::EmptyOn, true, true, false, false},
        {VehicleStatus::AI, false, true, false, true},
        {VehicleStatus::Player, false, true, false, true},
    };
    for (const Case& c : cases) {
        CarScene cs;
        VehicleControl& car = cs.addCar(c.status, {0, 0, 0}, [&](VehicleControl& vc) {
            vc.carSetting.automaticGear = c.automatic;
            // Lights are switched on beforehand, so finding them off for EmptyOff proves that the
            // start step turned them off.
            for (const auto& l : vc.carLights.brakeLights) l->setEnabled(true);
        });
        // Runs the starts without a driving step, so the gear and neutral values are those that
        // start left behind.
        cs.world().world().scene().flushStarts();
        SCOPED_TRACE(int(c.status));
        EXPECT_EQ(car.carLights.brakeLights[0]->enabled(), c.lightsEnabled);
        EXPECT_EQ(car.unmutePending, c.unmutePending);
        EXPECT_EQ(car.NeutralGear, c.neutral);
        EXPECT_EQ(car.currentGear, 0);
        EXPECT_EQ(aiOf(car).horn.get(), car.carSounds.horn.get());
    }
}

TEST(VehicleSetup, OptionalReferencesMaySeMissing) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI, {0, 0, 0}, [](VehicleControl& vc) {
        vc.carSounds.horn = nullptr;
        vc.carSetting.carSteer = nullptr;
        // With no brake particle to spawn, the surface list cleared below is not needed. The next
        // test clears that list alone, and there the step is skipped.
        vc.carParticles.brakeParticlePerfab = nullptr;
        vc.carSetting.hitGround.reset();
    });
    aiOf(car).AIAccel = 1;
    engine::LogCapture log;
    cs.steps(100);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_FALSE(aiOf(car).horn.isSet());
    EXPECT_GT(car.speed, 20);  // it drives
    EXPECT_EQ(cs.scene().find("WheelParticle"), nullptr);
    // The suspension still moves the models down onto the ground.
    EXPECT_LT(car.wheels()[0].wheelModel->localPosition().y, car.wheels()[0].colliderBaseY);
}

TEST(VehicleSetup, MissingRequiredReferencesSkipTheStepWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(VehicleControl&)> breakIt;
        const char* site;
    };
    // The first five cases empty a list, shorten it or clear a reference. The last four destroy an
    // object the car still refers to, so the car has to notice that its target is gone, not just
    // that a pointer is null.
    const Case cases[] = {
        {"empty gears", [](VehicleControl& vc) { vc.carSetting.gears.clear(); }, "fixedUpdate"},
        {"gear out of the list", [](VehicleControl& vc) { vc.carSetting.gears = {-10}; }, "fixedUpdate"},
        {"no boost sound", [](VehicleControl& vc) { vc.carSounds.nitro = nullptr; }, "fixedUpdate"},
        {"no surfaces with particles", [](VehicleControl& vc) { vc.carSetting.hitGround.reset(); }, "fixedUpdate"},
        {"no engine sound (frame step)", [](VehicleControl& vc) { vc.carSounds.IdleEngine = nullptr; }, "update"},
        // The controller's own wheel parts, gone after steps that used them.
        {"a wheel model destroyed",
         [](VehicleControl& vc) { vc.scene().destroyImmediate(vc.wheels()[1].wheelModel->gameObject()); },
         "fixedUpdate"},
        {"a wheel collider destroyed", [](VehicleControl& vc) { vc.scene().destroy(*vc.wheels()[2].collider); },
         "fixedUpdate"},
        {"the boost sound destroyed", [](VehicleControl& vc) { vc.scene().destroy(*vc.carSounds.nitro); },
         "fixedUpdate"},
        {"a brake light destroyed",
         [](VehicleControl& vc) { vc.scene().destroyImmediate(vc.carLights.brakeLights[1]->gameObject()); },
         "fixedUpdate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Logging once per site is remembered across cases, and most cases share the fixedUpdate
        // site. Without this reset, later cases would count 0 lines instead of 1.
        engine::Log::resetOnce();
        CarScene cs;
        VehicleControl& car = cs.addCar(VehicleStatus::AI);
        aiOf(car).AIAccel = 1;
        // The wheels must exist before a case can destroy one, so the breakage comes after this
        // step.
        cs.steps(1);  // start, and one good step
        c.breakIt(car);
        car.currentGear = std::min(car.currentGear, 1);
        engine::LogCapture log;
        cs.steps(20);
        // Twenty skipped steps still give exactly one line, so a broken car does not flood the
        // log.
        EXPECT_EQ(log.count(std::string("VehicleControl.") + c.site), 1);
        // A skipped physics step must still leave the AI's speed equal to the car's own. Speed
        // stays under 5 although AIAccel is 1, because no drive is applied. The engine sound case
        // fails in the frame step only, so these checks do not apply to it.
        if (std::string(c.site) == "fixedUpdate") {
            EXPECT_FLOAT_EQ(aiOf(car).vehicleSpeed, car.speed);
            EXPECT_LT(car.speed, 5);  // no step ran after the first one
        }
    }
}

TEST(VehicleSetup, ShiftingWithNoGearsChangesNothing) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::Player, {0, 0, 0}, [](VehicleControl& vc) {
        vc.carSetting.gears.clear();
    });
    // Both directions are tried because each has its own bound to respect: with an empty list
    // there is no higher gear to enter, and gear 0 must not drop below zero.
    car.ShiftUp();
    car.ShiftDown();
    EXPECT_EQ(car.currentGear, 0);
}

}  // namespace
