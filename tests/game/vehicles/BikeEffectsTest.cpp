/*
 * Runs a bike in a small simulated scene and checks what its wheels and brake light show: skid and
 * rolling sounds, particles, axle heights, skid mark feeders and light intensity. The tests build
 * their own scene, let the bike settle on the ground, force a motion or a driver's command on it,
 * step again and read the resulting state. The held motion matters because the effects depend on
 * slip and speed, which the tyres would otherwise change from step to step.
 */
#include <gtest/gtest.h>

#include <functional>

#include "content/sounds/GameSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace {

// Metres per second in one unit of the bike's own speed measure; hold() takes m/s, so speeds given
// in that measure are multiplied by this first.
constexpr float kToVelocity = 1 / BikeControl::kSpeedFactor;

// Borrowed pointers into the wheel's effect object, which the bike holds; both stay null when the
// wheel has no such object.
struct WheelFx {
    engine::AudioSource* sound = nullptr;
    engine::ParticleSystem* particles = nullptr;
};
WheelFx fxOf(BikeControl& bike, int wheel) {
    engine::GameObject* o = bike.wheelParticles[size_t(wheel)].get();
    if (o == nullptr) return {};
    return {o->getComponent<engine::AudioSource>(), o->getComponentInChildren<engine::ParticleSystem>(true)};
}

// Steps with the bike's velocity held: `forward` m/s along its heading and `sideways` m/s to its right.
void hold(CarScene& cs, BikeControl& bike, float forward, float sideways, int steps) {
    for (int i = 0; i < steps; ++i) {
        // Written again before each step, since the forces of the step before have altered it.
        // This replaces the whole vector, so any falling speed is dropped as well.
        bodyOf(bike).setVelocity(bike.transform().forward() * forward + bike.transform().right() * sideways);
        // Without spin the heading stays put, so forward and sideways keep their meaning over the
        // steps.
        bodyOf(bike).setAngularVelocity(Vec3(0));
        cs.steps(1);
    }
}

TEST(BikeEffects, SideSlipSwitchesTheSoundAtHalfAndTheSkidAtPointSix) {
    const content::GameSounds& clips = content::GameSounds::get();
    struct Case {
        float sideways;  // m/s
        bool skidClip, emitting, playing;
    };
    // On the street (no particles while rolling): the clip switches above 0.5, the skid
    // (particles and sound of the back wheel) starts only above 0.6.
    for (const Case& c : {Case{0.45f, false, false, false}, Case{0.55f, true, false, false}, Case{0.75f, true, true, true}}) {
        SCOPED_TRACE(c.sideways);
        CarScene cs;
        BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn);
        cs.steps(30);
        hold(cs, bike, 0, c.sideways, 3);
        const std::optional<engine::WheelHit> hit = bike.wheels()[1].collider->groundHit();
        ASSERT_TRUE(hit);
        // With no forward speed the slip is close to the sideways speed. The tolerance keeps each
        // case on its side of the limits: 0.55 may read 0.51 to 0.59, above 0.5 yet below 0.6.
        ASSERT_NEAR(std::abs(hit->sidewaysSlip), c.sideways, 0.04f);
        const WheelFx fx = fxOf(bike, 1);
        ASSERT_NE(fx.sound, nullptr);
        // Clip and playback are checked apart: at 0.55 the skid clip is already set while the
        // source is still silent.
        EXPECT_EQ(fx.sound->clip() == clips.skid, c.skidClip);
        EXPECT_EQ(fx.particles->emitting(), c.emitting);
        EXPECT_EQ(fx.sound->isPlaying(), c.playing);
        if (c.playing) {
            EXPECT_NEAR(fx.sound->volume(), bike.speed / 60, 1e-4f);
        }
    }
}

TEST(BikeEffects, HandBrakeSkidIsAsLoudAsSpeedOver60UpToHalf) {
    struct Case {
        float speed, volume;
    };
    // 15 / 60 = 0.25 and 24 / 60 = 0.4, while 45 / 60 = 0.75 is cut to 0.5.
    for (const Case& c : {Case{15, 0.25f}, Case{24, 0.4f}, Case{45, 0.5f}}) {
        SCOPED_TRACE(c.speed);
        CarScene cs("grass");  // a surface whose wheels throw particles while rolling
        BikeControl& bike = cs.addBike(VehicleStatus::AI);
        cs.steps(30);
        hold(cs, bike, c.speed * kToVelocity, 0, 3);
        // Rolling: particles on, the rolling sound at 0.2.
        WheelFx back = fxOf(bike, 1);
        ASSERT_NE(back.sound, nullptr);
        EXPECT_TRUE(back.particles->emitting());
        EXPECT_FLOAT_EQ(back.sound->volume(), 0.2f);
        aiOf(bike).AIBrake = true;
        // The speed is held through the braking too, or the expected volume would sink with it.
        // The pointers fetched while rolling are read again, so the wheel must keep the same
        // effect object.
        hold(cs, bike, c.speed * kToVelocity, 0, 2);
        EXPECT_TRUE(back.sound->isPlaying());
        EXPECT_NEAR(back.sound->volume(), c.volume, 0.01f);
        EXPECT_TRUE(back.particles->emitting());
        // The front wheel with the throttle not negative keeps what it showed.
        WheelFx front = fxOf(bike, 0);
        EXPECT_FLOAT_EQ(front.sound->volume(), 0.2f);
    }
}

TEST(BikeEffects, AxlesFollowTheGroundWithinTheirTravelAndHangInTheAir) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn);
    cs.steps(40);
    for (const bike::WheelData& w : bike.wheels()) {
        const float y = w.axle->localPosition().y;
        // The axle may move 0.2 either way from its start height; the small extra allows for float
        // rounding.
        EXPECT_LE(std::abs(y - w.startPosition.y), 0.2f + 1e-5f);
        // The wheel model on its axle sits on the ground.
        EXPECT_NEAR(w.wheelModel->position().y, 0.3f, 0.02f);
    }
    // In the air: the axles hang at the bottom of their travel.
    bike.transform().setPosition({0, 5, 0});
    // Starting the fall from rest, two steps are far too short to cover the five metres to the
    // ground.
    bodyOf(bike).setVelocity(Vec3(0));
    cs.steps(2);
    for (const bike::WheelData& w : bike.wheels())
        EXPECT_NEAR(w.axle->localPosition().y, w.startPosition.y - 0.2f, 1e-5f);
}

TEST(BikeEffects, SkidMarkFeedersAreOffWhileTheirWheelIsInTheAir) {
    CarScene cs;
    // Added ahead of the bike, so the scene already holds it when the bike starts.
    Skidmarks::addTo(cs.scene());
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn);
    cs.steps(40);
    // The feeder sits on the same object as the wheel's collider and is looked up afresh on each
    // call.
    auto feeder = [&](int i) { return bike.wheels()[size_t(i)].collider->gameObject().getComponent<WheelSkidmarks>(); };
    ASSERT_NE(feeder(0), nullptr);
    EXPECT_TRUE(feeder(0)->enabled());
    EXPECT_TRUE(feeder(1)->enabled());
    bike.transform().setPosition({0, 5, 0});
    cs.steps(2);
    EXPECT_FALSE(feeder(0)->enabled());
    EXPECT_FALSE(feeder(1)->enabled());
}

TEST(BikeEffects, BrakeLightGlowsWhileStandingOrBraking) {
    CarScene cs;
    BikeControl& bike = cs.addBike(VehicleStatus::AI);
    engine::Light& light = *bike.bikeLights.brakeLights[0];
    cs.steps(60);  // standing: the target is 8
    EXPECT_NEAR(light.intensity(), 8, 0.05f);
    EXPECT_TRUE(light.enabled());
    // An open throttle and a held 10 m/s rule out both reasons to glow; the 60 steps give the
    // light time to fade from 8 to almost nothing.
    aiOf(bike).AIAccel = 1;
    hold(cs, bike, 10, 0, 60);
    EXPECT_LT(light.intensity(), 0.05f);
}

}  // namespace
