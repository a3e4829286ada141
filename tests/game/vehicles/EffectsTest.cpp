#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/DriveVehicle.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

// A car in the air whose velocity is set before every step: the controller sees exactly
// `speed`, whatever it commands.
struct HangingCar {
    CarScene cs;
    VehicleControl* car;
    explicit HangingCar(VehicleStatus status, const CarScene::Tune& tune = {}) {
        cs.ground().setActive(false);
        car = &cs.addCar(status, {0, 50, 0}, tune);
        cs.steps(1);
    }
    void step(float speed, int n = 1) {
        for (int i = 0; i < n; ++i) {
            bodyOf(*car).setVelocity({0, 0, speed / VehicleControl::kSpeedFactor});
            cs.steps(1);
        }
    }
};

TEST(Lights, BrakeLightsFadeInAndOutOver16Steps) {
    HangingCar h(VehicleStatus::EmptyOn);  // standing with the engine on: brake lights glow
    engine::Light& l = *h.car->carLights.brakeLights[0];
    l.setIntensity(0);
    h.step(0);
    EXPECT_FLOAT_EQ(l.intensity(), 0.5f);
    EXPECT_TRUE(l.enabled());
    h.step(0, 14);
    EXPECT_FLOAT_EQ(l.intensity(), 7.5f);
    h.step(0);
    EXPECT_FLOAT_EQ(l.intensity(), 8);
    h.step(30, 15);  // rolling, no brake: fade out
    EXPECT_FLOAT_EQ(l.intensity(), 0.5f);
    EXPECT_TRUE(l.enabled());
    h.step(30);
    EXPECT_FLOAT_EQ(l.intensity(), 0);
    EXPECT_FALSE(l.enabled());
}

// The light lists are the designer's: a light put in (or moved between the lists) is the
// one the next step fades, and the one it took the place of is left as it was.
TEST(Lights, ALightPutInTheListsIsTheOneTheNextStepFades) {
    HangingCar h(VehicleStatus::EmptyOn);  // standing with the engine on: brake lights glow
    CarLights& lights = h.car->carLights;
    h.step(0, 20);
    engine::Light& before = *lights.brakeLights[0];
    engine::Light& reverse = *lights.reverseLights[0];
    ASSERT_FLOAT_EQ(before.intensity(), 8);
    ASSERT_FLOAT_EQ(reverse.intensity(), 0);
    engine::Light& fresh = h.cs.scene().createObject("spare").addComponent<engine::Light>();
    fresh.setIntensity(0);
    lights.brakeLights[0] = &fresh;
    // Swapped between the lists: the reverse light brakes, the brake light reverses.
    std::swap(lights.brakeLights[1], lights.reverseLights[0]);
    engine::Light& nowReverse = *lights.reverseLights[0];
    h.step(0);
    EXPECT_FLOAT_EQ(fresh.intensity(), 0.5f);
    EXPECT_FLOAT_EQ(before.intensity(), 8);
    EXPECT_FLOAT_EQ(reverse.intensity(), 0.5f);
    EXPECT_FLOAT_EQ(nowReverse.intensity(), 7.5f);
}

TEST(Lights, WhichLightsGlow) {
    struct Case {
        const char* what;
        float speed;
        float aiAccel;
        bool aiBrake;
        int gear;
        bool brakeOn, reverseOn;
    };
    const Case cases[] = {
        {"standing", 0, 0, false, 1, true, false},
        {"rolling", 30, 0, false, 1, false, false},
        {"braking", 30, -1, false, 1, true, false},
        {"hand brake", 30, 0, true, 1, true, false},
        {"reversing", 30, 1, false, 0, true, true},  // gear 0 mirrors: the brake lights go too
        {"creeping in reverse", 1.5f, 0, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HangingCar h(VehicleStatus::AI, [](VehicleControl& vc) { vc.carSetting.automaticGear = false; });
        aiOf(*h.car).AIAccel = c.aiAccel;
        aiOf(*h.car).AIBrake = c.aiBrake;
        h.car->currentGear = c.gear;
        h.car->NeutralGear = false;
        h.car->Backward = true;
        h.step(c.speed, 20);
        EXPECT_EQ(h.car->carLights.brakeLights[1]->intensity() == 8, c.brakeOn);
        EXPECT_EQ(h.car->carLights.reverseLights[0]->intensity() == 8, c.reverseOn);
    }
}

TEST(Lights, ParkedCarLeavesLightsAndEngineSoundAlone) {
    HangingCar h(VehicleStatus::EmptyOff);
    engine::Light& l = *h.car->carLights.brakeLights[0];
    engine::AudioSource& engineSound = *h.car->carSounds.IdleEngine;
    engineSound.setPitch(1.7f);
    const float volume = engineSound.volume();
    h.step(0, 10);
    EXPECT_FALSE(l.enabled());
    EXPECT_EQ(l.intensity(), 0);
    EXPECT_FLOAT_EQ(engineSound.pitch(), 1.7f);
    EXPECT_FLOAT_EQ(engineSound.volume(), volume);
    EXPECT_TRUE(engineSound.mute());
    EXPECT_TRUE(h.car->carSounds.nitro->mute());
}

TEST(Sounds, ParkedEngineIsMutedUntilFirstUsedThenUnmutedOnce) {
    HangingCar h(VehicleStatus::EmptyOff);
    engine::AudioSource& engineSound = *h.car->carSounds.IdleEngine;
    EXPECT_TRUE(engineSound.mute());
    aiOf(*h.car).vehicleStatus = VehicleStatus::Player;
    h.step(0);
    EXPECT_FALSE(engineSound.mute());
    EXPECT_FALSE(h.car->carSounds.nitro->mute());
    EXPECT_FALSE(h.car->unmutePending);
    engineSound.setMute(true);  // someone else mutes it: not the car's business any more
    h.step(0);
    EXPECT_TRUE(engineSound.mute());
    aiOf(*h.car).vehicleStatus = VehicleStatus::EmptyOff;  // parked again: muted for good
    engineSound.setMute(false);
    h.step(0);
    EXPECT_TRUE(engineSound.mute());
}

TEST(Sounds, EnginePitchFollowsRpm) {
    struct Case {
        float rpm, idle, shiftUp, pitch;
    };
    const Case cases[] = {
        {500, 500, 2500, 0.6f}, {2500, 500, 2500, 1.1f}, {3500, 500, 2500, 1.35f},
        {3000, 500, 500, 0.6f},  // no band between idle and shifting up: idle pitch
        {0, 2500, 500, 1.225f},  // shifting up below idle: a negative band, still finite
    };
    for (const Case& c : cases) {
        HangingCar h(VehicleStatus::EmptyOn, [&](VehicleControl& vc) {
            vc.carSetting.idleRPM = c.idle;
            vc.carSetting.shiftUpRPM = c.shiftUp;
        });
        // The engine RPM of the step is 95 % of the one before when the wheels stand.
        h.car->motorRPM = c.rpm / 0.95f;
        h.step(0);
        EXPECT_NEAR(h.car->carSounds.IdleEngine->pitch(), c.pitch, 0.02f) << c.rpm << " " << c.idle << " " << c.shiftUp;
    }
}

TEST(Torque, BandOfTheEfficiencyTable) {
    struct Case {
        float step, rpm;
        float factor;  // the table entry used
    };
    const Case cases[] = {
        {250, 0, 0.6f}, {250, 2900, 0.7f}, {250, 5499, 0.05f},
        {0, 2900, 0.6f}, {-250, 2900, 0.6f},  // no band width: the first band
        {250, NAN, 0.6f},
    };
    for (const Case& c : cases) {
        HangingCar h(VehicleStatus::AI, [&](VehicleControl& vc) { vc.efficiencyTableStep = c.step; });
        h.car->currentGear = 1;
        h.car->NeutralGear = false;
        aiOf(*h.car).AIAccel = 1;
        const engine::WheelCollider& fr = *h.car->wheels()[0].collider;
        const float before = fr.motorTorque();
        h.car->motorRPM = std::isnan(c.rpm) ? c.rpm : c.rpm / 0.95f;
        h.step(0);
        const float torque = fr.motorTorque() - before * 0.9f;
        EXPECT_NEAR(torque, 9 * 120 * c.factor, 1) << c.step << " " << c.rpm;
        EXPECT_TRUE(std::isfinite(h.car->motorRPM));
    }
}

TEST(Torque, OverRevvingFallsBackTo5200) {
    HangingCar h(VehicleStatus::EmptyOn);
    h.car->currentGear = 1;
    h.car->motorRPM = 5800;
    h.step(0);
    EXPECT_FLOAT_EQ(h.car->motorRPM, 5200);
}

TEST(Grip, HandBrakeOnTheFirstStepKeepsTheFrictionFinite) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    aiOf(car).AIBrake = true;  // throttle 0: the front wheels' grip is never eased
    cs.steps(1);
    for (const WheelData& w : car.wheels()) {
        EXPECT_TRUE(std::isfinite(w.collider->forwardFriction().stiffness));
        EXPECT_FLOAT_EQ(w.collider->forwardFriction().stiffness, w.collider->sidewaysFriction().stiffness);
    }
    EXPECT_NEAR(car.wheels()[0].collider->forwardFriction().stiffness, 2 / 0.01f, 1e-3f);
    cs.steps(100);
    EXPECT_TRUE(engine::math::isFinite(car.transform().position()));
}

TEST(Grip, SuddenStopLoosensTheGrip) {
    HangingCar h(VehicleStatus::EmptyOn);
    h.step(150);
    h.car->slip = 1.5f;
    h.step(130);
    // 150 / 15, then four wheel visits of the rolling case easing it toward 1 (speed > 100).
    EXPECT_NEAR(h.car->slip, 1 + 9 * std::pow(0.98f, 4.0f), 1e-3f);
}

// ---------------------------------------------------------------------------------------

TEST(Impact, CrashVolumeAndTheImpactOnAnotherCar) {
    struct Case {
        const char* otherTag;
        float ownSpeed;  // m/s
        float volume;
        float otherImpact;
    };
    const Case cases[] = {
        {"Water", 0, 0.1f, 10},   // at rest: the quietest crash; relative speed 15, capped at 10
        {"Water", 25, 1, 10},
        {"Vehicle", 5, 0.5f, 0},  // not tagged: only the crash sound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherTag);
        HangingCar h(VehicleStatus::EmptyOn);
        VehicleControl& other = h.cs.addCar(VehicleStatus::EmptyOn, {10, 50, 0});
        other.gameObject().transform().find("Body")->gameObject().setTag(c.otherTag);
        engine::RigidBody& rb = bodyOf(*h.car);
        // The controller measures its speed in its step, before the collision is heard.
        rb.setVelocity({0, 0.05f, c.ownSpeed});
        h.cs.steps(1);
        rb.setVelocity({0, 0.05f, c.ownSpeed});
        rb.setAngularVelocity({1, 1, 1});
        engine::Collision hit;
        engine::GameObject& otherBody = other.transform().find("Body")->gameObject();
        hit.gameObject = &otherBody;
        hit.collider = otherBody.getComponent<engine::BoxCollider>();
        hit.relativeVelocity = {0, 0, -15};
        h.car->onCollisionEnter(hit);
        EXPECT_TRUE(h.car->carSounds.crash->isPlaying());
        EXPECT_NEAR(h.car->carSounds.crash->volume(), c.volume, 1e-3f);
        EXPECT_FLOAT_EQ(other.impactSlip, c.otherImpact);
        const bool damped = c.otherImpact > 0;
        EXPECT_FLOAT_EQ(rb.velocity().y, damped ? 0.025f : 0.05f);
        EXPECT_FLOAT_EQ(rb.angularVelocity().x, damped ? -0.5f : 1);
        EXPECT_FLOAT_EQ(rb.angularVelocity().y, damped ? 0.5f : 1);
        // A lasting contact holds the other car's impact at 2, whatever the tag.
        h.car->onCollisionStay(hit);
        EXPECT_FLOAT_EQ(other.impactSlip, 2);
    }
}

// The collisions a car's root is told of.
struct HitLog : engine::Component {
    std::vector<engine::Collision> hits;
    void onCollisionEnter(const engine::Collision& c) override { hits.push_back(c); }
};

// A sedan from the game's templates run up along a straight (rolling on its wheels, pushed
// by the test) and into a static wall at several speeds (the controller's measure). The
// solver stops it at once, yet the collision carries the speed it came in with, and the
// crash sounds as loud as that speed asks, up to full volume, never the quietest crash of
// a car at rest.
TEST(Impact, ATemplateCarDrivenIntoAWallCrashesWithTheSpeedItCameIn) {
    struct Case {
        float speed;
        float volume;
    };
    const Case cases[] = {{15, 15 / VehicleControl::kSpeedFactor / 10}, {98, 1}, {179, 1}, {194, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CarScene cs;
        cs.ground().getComponent<engine::BoxCollider>()->setSize({40, 1, 1400});
        // Up to speed at 5 m/s per second, then held there for the last 30 m to the wall.
        const float v = c.speed / VehicleControl::kSpeedFactor;
        engine::GameObject& wall = cs.world().create("Wall");
        wall.transform().setPosition({0, 2, v * v / 10 + 30});
        wall.addComponent<engine::BoxCollider>().setSize({20, 4, 1});
        engine::World& world = cs.world().world();
        CarTemplates::registerAll(world.templates());
        DriveVehicle::install(world);
        engine::GameObject& car =
            cs.scene().instantiate(*world.templates().find("CarSedan"), {0, 0, 0}, engine::math::identity());
        auto& log = car.addComponent<HitLog>();
        cs.steps(25);  // settled on its wheels
        VehicleControl& vc = *car.getComponent<VehicleControl>();
        engine::RigidBody& rb = *car.getComponent<engine::RigidBody>();
        car.getComponent<AIVehicle>()->vehicleStatus = VehicleStatus::AI;
        ASSERT_FALSE(vc.carSounds.crash->isPlaying());

        auto wallHit = [&]() -> const engine::Collision* {
            for (const engine::Collision& h : log.hits)
                if (h.gameObject == &wall) return &h;
            return nullptr;
        };
        for (int i = 0; i < 2000 && wallHit() == nullptr; ++i) {
            rb.setVelocity({0, rb.velocity().y, std::min(v, 0.1f * float(i))});
            cs.steps(1);
        }
        const engine::Collision* hit = wallHit();
        ASSERT_NE(hit, nullptr);
        EXPECT_LT(glm::length(rb.velocity()), 0.2f * v) << "the wall stopped the car";
        EXPECT_NEAR(-hit->relativeVelocity.z, v, 0.05f * v);
        EXPECT_LT(std::abs(hit->relativeVelocity.x), 0.5f);
        EXPECT_TRUE(vc.carSounds.crash->isPlaying());
        EXPECT_NEAR(vc.carSounds.crash->volume(), c.volume, 0.02f);
    }
}

TEST(Impact, DrivingIntoAnotherCarPlaysTheCrash) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    VehicleControl& parked = cs.addCar(VehicleStatus::EmptyOff, {0, 0, 25});
    aiOf(car).AIAccel = 1;
    ASSERT_TRUE(cs.stepUntil([&] { return car.carSounds.crash->isPlaying(); }, 6));
    EXPECT_GT(glm::length(bodyOf(parked).velocity()), 0.5f);
}

TEST(Impact, SlowsSteeringWhileAboveTwoAndDecays) {
    HangingCar h(VehicleStatus::AI);
    aiOf(*h.car).AISteer = 1;
    h.car->impactSlip = 5;
    h.step(0);
    EXPECT_FLOAT_EQ(h.car->impactSlip, 4.9f);
    EXPECT_NEAR(h.car->wheels()[0].collider->steerAngle(), 25 * 0.02f, 1e-4f);  // eased
    EXPECT_NEAR(h.car->wheels()[0].collider->forwardFriction().stiffness, 2 / (h.car->slip + 4.9f), 1e-3f);
}

// ---------------------------------------------------------------------------------------

TEST(WheelModels, SpinSteerAndStayWithinTheirHeights) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    aiOf(car).AIAccel = 1;
    aiOf(car).AISteer = 0.5f;
    for (int i = 0; i < 300; ++i) {
        if (i == 200) aiOf(car).AIAccel = -1;  // brake, then reverse: spin both ways
        cs.steps(1);
        for (const WheelData& w : car.wheels()) {
            ASSERT_GE(w.spinAngle, 0);
            ASSERT_LE(w.spinAngle, 360);
            const float y = w.wheelModel->localPosition().y;
            ASSERT_LE(y, w.colliderBaseY + 1e-5f);
            ASSERT_GE(y, -10);
        }
    }
    const WheelData& fr = car.wheels()[0];
    EXPECT_NE(fr.modelSteerAngle, 0);
    EXPECT_LT(engine::math::angle(fr.wheelModel->localRotation(), engine::math::euler(fr.spinAngle, fr.modelSteerAngle, 0)),
              0.01f);
    EXPECT_EQ(car.wheels()[2].collider->steerAngle(), 0);
}

TEST(WheelModels, ZeroScaledModelKeepsItsHeight) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::EmptyOn, {0, 0, 0}, [](VehicleControl& vc) {
        vc.carWheels.wheels.frontLeft->setLocalScale(Vec3(0));
    });
    cs.steps(60);
    const float y = car.wheels()[1].wheelModel->localPosition().y;
    EXPECT_TRUE(std::isfinite(y));
    // Still at the hanging height of its fall: untouched since it reached the ground.
    EXPECT_FLOAT_EQ(y, 0.34f - 0.2f);
    EXPECT_GT(car.wheels()[0].wheelModel->localPosition().y, 0.34f - 0.2f + 0.01f);
}

// ---------------------------------------------------------------------------------------

struct SurfaceRun {
    bool emitting;
    std::string clip;
    engine::Vec4 colour;
};

// Drives over a ground of `tag` at about `speed`, optionally with the hand brake, and
// reads the back right wheel's particle object.
SurfaceRun surfaceRun(const char* tag, float speed, bool handBrake) {
    CarScene cs(tag);
    VehicleControl& car = cs.addCar(VehicleStatus::AI, {0, 0, 0}, [&](VehicleControl& vc) {
        vc.carSetting.LimitForwardSpeed = speed;
    });
    aiOf(car).AIAccel = 1;
    EXPECT_TRUE(cs.stepUntil([&] { return car.speed > speed * 0.9f; }, 10));
    cs.steps(20);
    aiOf(car).AIBrake = handBrake;
    cs.steps(3);
    engine::GameObject* fx = car.wheelParticles[2].get();
    EXPECT_NE(fx, nullptr);
    if (fx == nullptr) return {};
    EXPECT_EQ(fx->name(), "WheelParticle");
    EXPECT_EQ(fx->transform().parent(), &car.transform());
    const auto* ps = fx->getComponent<engine::ParticleSystem>();
    const auto* src = fx->getComponent<engine::AudioSource>();
    EXPECT_FLOAT_EQ(src->maxDistance(), 50);
    EXPECT_EQ(src->rolloffMode(), engine::AudioRolloffMode::Custom);
    return {ps->emitting(), src->clip() ? src->clip()->name() : "", ps->startColor()};
}

TEST(WheelEffects, SurfaceDecidesParticlesAndSound) {
    const SurfaceRun street = surfaceRun("street", 30, false);
    EXPECT_FALSE(street.emitting);  // asphalt shows nothing while rolling
    const SurfaceRun grass = surfaceRun("grass", 30, false);
    EXPECT_TRUE(grass.emitting);
    EXPECT_NE(grass.clip, street.clip);
    const SurfaceRun skid = surfaceRun("street", 30, true);
    EXPECT_TRUE(skid.emitting);  // a locked back wheel smokes
    EXPECT_NE(skid.clip, street.clip);
    EXPECT_NE(skid.colour, grass.colour);
    const SurfaceRun unknown = surfaceRun("ice", 30, false);
    EXPECT_FALSE(unknown.emitting);
    EXPECT_EQ(unknown.clip, "");  // no record matched: clip never set
}

// A wheel's effects object, or a part of it, destroyed by someone else while the car drives
// on grass (where the wheels raise dust): the car drives on, the other parts still work
// and no new object is made for that wheel.
TEST(WheelEffects, PartsDestroyedWhileDrivingAreLeftAlone) {
    enum Gone { Object, Particles, Sound };
    for (const Gone gone : {Object, Particles, Sound}) {
        SCOPED_TRACE(int(gone));
        CarScene cs("grass");
        VehicleControl& car = cs.addCar(VehicleStatus::AI);
        aiOf(car).AIAccel = 1;
        ASSERT_TRUE(cs.stepUntil([&] { return car.speed > 20; }, 10));
        engine::GameObject* fx = car.wheelParticles[2].get();
        ASSERT_NE(fx, nullptr);
        auto* ps = fx->getComponent<engine::ParticleSystem>();
        auto* src = fx->getComponent<engine::AudioSource>();
        ASSERT_TRUE(ps->emitting());
        if (gone == Object) cs.scene().destroyImmediate(*fx);
        if (gone == Particles) cs.scene().destroy(*ps);
        if (gone == Sound) cs.scene().destroy(*src);
        engine::LogCapture log;
        const float speed = car.speed;
        cs.steps(30);
        EXPECT_EQ(log.count("VehicleControl."), 0);
        EXPECT_GT(car.speed, speed);
        EXPECT_EQ(car.wheelParticles[2].get(), gone == Object ? nullptr : fx);
        if (gone == Particles) {
            EXPECT_TRUE(src->isPlaying());  // the dust's sound goes on
        }
        if (gone == Sound) {
            EXPECT_TRUE(ps->emitting());  // a wheel without its sound is left as it was
        }
    }
}

}  // namespace

// A car at rest writes its steering wheel only when its turn changes; one turned by
// someone else in between is still put back by the next step, as are its wheel models.
TEST(Models, WheelModelsAndSteeringWheelMovedByOthersArePutBack) {
    struct Case {
        const char* what;
        VehicleStatus status;
        float steer;  // AI steering command
    };
    const Case cases[] = {{"parked", VehicleStatus::EmptyOff, 0}, {"standing, wheels turned", VehicleStatus::AI, 0.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CarScene cs;
        VehicleControl& car = cs.addCar(k.status);
        aiOf(car).AISteer = k.steer;
        cs.steps(150);
        engine::Transform& root = car.transform();
        std::vector<engine::Transform*> parts;
        for (const char* name : {"WheelFR", "WheelFL", "WheelBR", "WheelBL", "SteeringColumn/SteeringWheel"})
            parts.push_back(root.find(name));
        std::vector<Vec3> positions;
        std::vector<engine::Quat> rotations;
        for (engine::Transform* t : parts) {
            ASSERT_NE(t, nullptr);
            positions.push_back(t->localPosition());
            rotations.push_back(t->localRotation());
        }
        cs.steps(1);  // the same pose as before: nothing to write
        // The front wheels are turned, the back ones moved and turned, the steering wheel
        // (whose place is its own) turned.
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i]->setLocalPositionAndRotation(parts[i]->localPosition() + Vec3(0, i == 2 || i == 3 ? 0.3f : 0.0f, 0),
                                                  engine::math::euler(40, 70, 20));
        cs.steps(1);
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(parts[i]->gameObject().name());
            EXPECT_NEAR(parts[i]->localPosition().y, positions[i].y, 1e-3f);
            EXPECT_GT(std::abs(glm::dot(parts[i]->localRotation(), rotations[i])), 0.9999f);
        }
    }
}

// The steering wheel and the steered wheel models follow every new turn of the steering,
// back to turns they had before and after the steering wheel's rest angles are changed:
// the steering wheel exactly at its rest angles plus the turn of the command, the front
// wheel models at their spin and smoothed steer angle.
TEST(Models, SteeringWheelAndWheelModelsFollowEveryTurn) {
    CarScene cs;
    VehicleControl& car = cs.addCar(VehicleStatus::AI);
    cs.steps(1);
    engine::Transform* steeringWheel = car.transform().find("SteeringColumn/SteeringWheel");
    ASSERT_NE(steeringWheel, nullptr);
    struct Step {
        float steer;
        Vec3 restAngles;  // set on the controller before the step
    };
    const Vec3 rest = car.steerRestAngles;
    const Step steps[] = {{0.5f, rest},  {0.5f, rest},          {-0.3f, rest}, {0, rest},
                          {0.5f, rest},  {0.5f, rest + Vec3(10, -20, 0)}, {0, rest + Vec3(10, -20, 0)},
                          {0.5f, rest}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "steer " << s.steer << ", rest " << s.restAngles.x << " "
                                        << s.restAngles.y);
        aiOf(car).AISteer = s.steer;
        car.steerRestAngles = s.restAngles;
        cs.steps(1);
        const engine::Quat wanted =
            glm::normalize(engine::math::euler(s.restAngles + Vec3(0, 0, s.steer * -120)));
        EXPECT_EQ(steeringWheel->localRotation(), wanted);
        for (size_t i : {size_t(0), size_t(1), size_t(2)}) {
            const WheelData& w = car.wheels()[i];
            EXPECT_LT(engine::math::angle(w.wheelModel->localRotation(),
                                          engine::math::euler(w.spinAngle, w.modelSteerAngle, 0)),
                      0.01f);
        }
    }
}
