/*
 * Drives the mounting of a motorbike through a real world stepped frame by frame, with key presses
 * as its main input. BikeFixture builds the street, bike, player and cameras, and each test then
 * posts F or W and steps until DriveVehicle reports the wanted BikeMountState. The states run from
 * Idle (the walk to the handle) through Sit to GettingOff, and bikeSelected stays true from the
 * accepted press until the player is released. Commands held in GameControl outlive a world, so
 * the fixture resets them at both ends. Timeouts are in game time, so a stuck state fails a test
 * instead of hanging it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "content/models/BikeModel.h"
#include "content/models/ContentLayers.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/companion/GirlSitBikeHandler.h"
#include "game/player/BikeComponents.h"
#include "game/player/DriveBikeIK.h"
#include "game/player/DriveVehicle.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootSetup.h"
#include "game/player/PlayerTemplate.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeTemplates.h"
#include "tests/fixtures/GameWorld.h"

namespace {

using engine::HumanBone;
using engine::Vec3;
using game::BikeMountState;
using game::VehicleStatus;
namespace math = engine::math;

// Stands in for the companion's pillion handler: counts the leave calls.
class CountingBikeHandler : public game::GirlSitBikeHandler {
public:
    // The override does not call the base method, so a leave request changes nothing but the
    // count.
    void OutGirlBike() override { ++calls; }
    int calls = 0;
};

// The headless scene for getting on and off: a wide flat street around `origin`, the
// game's parked motorbike there (under a group object, as in the city) heading `yaw`, and
// the player standing in its handle trigger facing the bike, with the input hub, both
// cameras and the scene manager as the game sets them up.
struct BikeFixture {
    // The scene is put together inside one build call, and one frame is stepped afterwards so that
    // a test starts from a world that has already run. The bike must be equipped and fitted before
    // the player is placed, because the player's pose is taken from the handle trigger in the
    // bike's record.
    explicit BikeFixture(const Vec3& origin = Vec3(0), float yaw = 0) {
        game::GameControl::resetCommands();
        engine::Scene& s = gw.scene();
        s.build([&] {
            engine::GameObject& ground = gw.create("Ground");
            ground.setTag("street");
            ground.setLayer(content::ContentLayers::kGround);
            // The box below is 1 high and centred 0.5 under the origin, so its top face lies
            // exactly at the origin's height, where the bike and player are placed. At 600 across
            // it reaches 300 to each side, which leaves room for the rides.
            ground.transform().setPosition(origin + Vec3(0, -0.5f, 0));
            ground.addComponent<engine::BoxCollider>().setSize({600, 1, 600});

            content::BikeDesign design;
            engine::GameObject& b = content::BikeModel::build(s, design);
            b.transform().setParent(&gw.create("ParkedVehicles").transform(), false);
            b.transform().setPositionAndRotation(origin, math::euler(0, yaw, 0));
            bike = &game::BikeTemplates::equip(b, VehicleStatus::EmptyOff);
            record = &game::BikeComponents::fit(b);

            player = &game::PlayerTemplate::build(s);
            const engine::Transform& handle = *record->handleTrigger;
            // Standing 0.3 behind the handle along its own forward axis works for any yaw, since
            // both the offset and the facing come from the handle.
            player->transform().setPositionAndRotation(handle.position() - handle.forward() * 0.3f, handle.rotation());
            manager = game::OnFootSetup::addTo(s);
        });
        drive = player->getComponent<game::DriveVehicle>();
        gw.step(1);
    }
    ~BikeFixture() { game::GameControl::resetCommands(); }

    game::AIVehicle& ai() const { return *bike->gameObject().getComponent<game::AIVehicle>(); }
    engine::RigidBody& body() const { return *bike->gameObject().getComponent<engine::RigidBody>(); }
    game::DriveBikeIK& ik() const { return *player->getComponent<game::DriveBikeIK>(); }
    engine::Animator& animator() const { return *player->getComponent<engine::Animator>(); }
    // True only when all four components are enabled and the body is simulated again. One part
    // left switched off after a dismount is enough to make it false.
    bool onFootComponentsOn() const {
        const auto& c = drive->characterComponents;
        return c.myThirdPersonUserControl->enabled() && c.myThirdPersonCharacter->enabled() &&
               c.myNavMeshObstacle->enabled() && c.myCollider->enabled() && !c.myRigidbody->isKinematic();
    }
    // The farthest of the rider's hands and feet from the bike's grips and pegs.
    float limbsOffTarget() const {
        const std::pair<HumanBone, const engine::Transform*> limbs[] = {
            {HumanBone::RightHand, &*record->rightHand}, {HumanBone::LeftHand, &*record->leftHand},
            {HumanBone::RightFoot, &*record->rightFoot}, {HumanBone::LeftFoot, &*record->leftFoot}};
        float worst = 0;
        // The largest of the four distances is kept, so one hand slipping off its grip fails a
        // check even if the other limbs are exact.
        for (const auto& [bone, target] : limbs)
            worst = std::max(worst, glm::distance(animator().boneTransform(bone)->position(), target->position()));
        return worst;
    }

    // Each pass calls `each`, steps one frame and only then asks `done`, so at least one frame
    // runs even if the condition already holds. `each` therefore sees the state left by the frame
    // before, and a hook that pushes the bike acts before the physics of the coming frame. False
    // means the time ran out.
    bool runUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {}) {
        const double end = gw.time().time() + seconds;
        while (gw.time().time() < end) {
            if (each) each();
            gw.step(1);
            if (done()) return true;
        }
        return false;
    }
    // Holds F until the player is off the bike.
    bool getOff(const std::function<void()>& each = {}) {
        // The key stays down because a request made too early has to wait for the seated
        // animation. It is released on a timeout as well, so a failed dismount leaves no key held
        // for the steps that follow.
        gw.input().postKey(engine::Key::F, true);
        const bool off = runUntil([&] { return !drive->bikeSelected; }, 8, each);
        gw.input().postKey(engine::Key::F, false);
        return off;
    }
    // A tap of four frames. The release is posted after the last of them, so it takes effect in
    // the next frame the caller steps.
    void pressF() {
        gw.input().postKey(engine::Key::F, true);
        for (int i = 0; i < 4; ++i) gw.step(1);
        gw.input().postKey(engine::Key::F, false);
    }

    // The world owns the objects behind the raw pointers below, so those pointers are good only
    // while the fixture lives.
    testing_support::GameWorld gw;
    game::BikeControl* bike = nullptr;
    game::BikeComponents* record = nullptr;
    engine::GameObject* player = nullptr;
    game::AIContoller* manager = nullptr;
    game::DriveVehicle* drive = nullptr;
};

TEST(BikeMount, GetOnRideTwentyMetresAndGetOff) {
    BikeFixture f;
    auto& companion = f.record->handleTrigger->gameObject().addComponent<CountingBikeHandler>();
    // Adding the handler to the trigger object is not enough for the test: the record's own
    // pointer is set too, so that the leave call reaches this counter.
    f.record->_GirlSitBikeHandler = &companion;
    f.pressF();
    ASSERT_TRUE(f.drive->bikeSelected);
    // The player becomes a child of the seat as soon as the press is accepted, well before the Sit
    // state, so a moving bike carries the player through the whole mount.
    EXPECT_EQ(f.player->transform().parent(), &*f.record->sitPoint);
    ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeState == BikeMountState::Sit; }, 6));
    f.gw.step(2);
    EXPECT_LT(glm::distance(f.player->transform().position(), f.record->sitPoint->position()), 0.01f);
    EXPECT_TRUE(f.ik().IsSitting);
    EXPECT_EQ(f.ik().IKPoints.leftHand.get(), f.record->leftHand.get());
    EXPECT_EQ(f.ik().IKPoints.rightFoot.get(), f.record->rightFoot.get());
    EXPECT_LT(f.limbsOffTarget(), 0.08f) << "hands on the grips, feet on the pegs";
    EXPECT_TRUE(f.manager->vehicleCamera->enabled());
    EXPECT_FALSE(f.manager->playerCamera->enabled());
    EXPECT_EQ(f.manager->vehicleCamera->target.get(), &f.bike->transform());
    EXPECT_EQ(f.ai().vehicleStatus, VehicleStatus::Player);

    const Vec3 start = f.bike->transform().position();
    f.gw.input().postKey(engine::Key::W, true);
    float worstLimbs = 0;
    // The hook measures the limbs before every step of the ride and keeps the worst value. A
    // single frame of lag between rider and bike would show here, where a check at the end of the
    // ride would miss it.
    ASSERT_TRUE(f.runUntil([&] { return glm::distance(f.bike->transform().position(), start) > 20; }, 30,
                           [&] { worstLimbs = std::max(worstLimbs, f.limbsOffTarget()); }));
    f.gw.input().postKey(engine::Key::W, false);
    EXPECT_LT(worstLimbs, 0.08f) << "the rider holds the bars while riding";
    // No brake key is used: the bike has to coast below speed 1 within 15 seconds.
    ASSERT_TRUE(f.runUntil([&] { return f.bike->speed < 1; }, 15));
    EXPECT_EQ(f.player->transform().parent(), &*f.record->sitPoint);

    // A short tap suffices here because the ride has given the seated animation time to play
    // through; straight after sitting down the key would have to be held.
    f.pressF();
    ASSERT_TRUE(f.runUntil([&] { return !f.drive->bikeSelected; }, 6));
    EXPECT_EQ(f.player->transform().parent(), nullptr);
    EXPECT_TRUE(f.onFootComponentsOn());
    EXPECT_FALSE(f.ik().IsSitting);
    EXPECT_EQ(f.ai().vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_EQ(companion.calls, 1) << "the companion is asked to get off once";
    EXPECT_TRUE(f.manager->playerCamera->enabled());
    EXPECT_FALSE(f.manager->vehicleCamera->enabled());
    const Vec3 e = f.player->transform().eulerAngles();
    // deltaAngle wraps around the circle, so a pitch reported as 359.9999 counts as 0.0001 away
    // from upright and not as nearly a full turn.
    EXPECT_NEAR(math::deltaAngle(e.x, 0), 0, 1e-3);
    EXPECT_NEAR(math::deltaAngle(e.z, 0), 0, 1e-3);
    EXPECT_LT(glm::distance(f.player->transform().position(), f.record->handleTrigger->position()), 0.3f);
    ASSERT_EQ(f.drive->rides().size(), 1u);
    EXPECT_GT(f.drive->rides()[0].distance, 20);
    EXPECT_EQ(f.drive->rides()[0].vehicle, "Motorbike");
    // The bike stands where it was left.
    f.gw.run(2.0);
    EXPECT_LT(glm::length(f.body().velocity()), 0.1f);
    EXPECT_NEAR(math::deltaAngle(0, f.bike->transform().eulerAngles().z), 0, 0.5f);
}

TEST(BikeMount, ApproachFromOneAndAHalfUnitsTakesAboutHalfASecond) {
    BikeFixture f;
    f.gw.input().postKey(engine::Key::F, true);
    ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeSelected; }, 1));
    f.gw.input().postKey(engine::Key::F, false);
    const engine::Transform& handle = *f.record->handleTrigger;
    // The player is moved back only after the bike is chosen, so the distance covered is known:
    // 1.5 units in about 0.5 seconds is a glide of roughly 3 units a second. Leaving Idle marks
    // the arrival.
    f.player->transform().setPositionAndRotation(handle.position() - handle.forward() * 1.5f, handle.rotation());
    const double from = f.gw.time().time();
    ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeState != BikeMountState::Idle; }, 2));
    EXPECT_NEAR(f.gw.time().time() - from, 0.5, 0.05);
}

TEST(BikeMount, GettingOffIsIgnoredUntilTheSeatedAnimationHasPlayedOnce) {
    BikeFixture f;
    f.pressF();
    ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeState == BikeMountState::Sit; }, 6));
    // Held from the first seated frame: the request waits while the animation time is below 1.
    f.gw.input().postKey(engine::Key::F, true);
    for (int i = 0; i < 5; ++i) {
        f.gw.step(1);
        ASSERT_EQ(f.drive->bikeState, BikeMountState::Sit) << "frame " << i;
        EXPECT_LT(f.animator().normalizedTime(0), 1);
    }
    float lastSeatedTime = 0;
    // The hook reads the animation time before each step, so the value left at the end belongs to
    // the last frame that was still seated. Above 0.9 it proves that the request waited for almost
    // the whole clip.
    ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeState == BikeMountState::GettingOff; }, 6,
                           [&] { lastSeatedTime = f.animator().normalizedTime(0); }));
    EXPECT_GT(lastSeatedTime, 0.9f);
    f.gw.input().postKey(engine::Key::F, false);
    EXPECT_TRUE(f.runUntil([&] { return !f.drive->bikeSelected; }, 6));
}

TEST(BikeMount, WorksAtCityCoordinatesAndOnAMovingBike) {
    struct Case {
        Vec3 origin;
        float yaw;
        float rolling;  // m/s the bike is pushed at while the player gets on
    };
    // The cases vary one difficulty at a time and then combine them: large coordinates, a turned
    // bike, and a bike rolling at 2 m/s.
    for (const Case& c : {Case{{480, 0, -470}, 0, 0}, Case{{480, 0, -470}, 123, 0}, Case{{2400, 0, -1800}, 37, 0},
                          Case{{0, 0, 0}, 0, 2}, Case{{480, 0, -470}, 71, 2}}) {
        SCOPED_TRACE(testing::Message() << c.origin.x << " yaw " << c.yaw << " rolling " << c.rolling);
        BikeFixture f(c.origin, c.yaw);
        f.pressF();
        ASSERT_TRUE(f.drive->bikeSelected);
        auto push = [&] {
            // The velocity is set again before every frame, since one push would fade while the
            // player is still climbing on. Cases with rolling 0 leave the body alone.
            if (c.rolling > 0) f.body().setVelocity(f.bike->transform().forward() * c.rolling);
        };
        ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeState == BikeMountState::Sit; }, 6, push));
        EXPECT_LT(glm::distance(f.player->transform().position(), f.record->sitPoint->position()), 0.01f);
        EXPECT_TRUE(f.getOff(push));
        EXPECT_TRUE(f.onFootComponentsOn());
    }
}

TEST(BikeMount, EachDismountAsksTheCompanionToGetOffOnce) {
    BikeFixture f;
    auto& companion = f.record->handleTrigger->gameObject().addComponent<CountingBikeHandler>();
    f.record->_GirlSitBikeHandler = &companion;
    for (int ride = 0; ride < 2; ++ride) {
        SCOPED_TRACE(ride);
        f.pressF();
        ASSERT_TRUE(f.runUntil([&] { return f.drive->bikeState == BikeMountState::Sit; }, 6));
        ASSERT_TRUE(f.getOff());
        EXPECT_EQ(companion.calls, ride + 1);
        // Back into the trigger for the next ride.
        const engine::Transform& handle = *f.record->handleTrigger;
        f.player->transform().setPositionAndRotation(handle.position() - handle.forward() * 0.3f, handle.rotation());
        // The player waits inside the trigger with F up, so being there must not start a ride by
        // itself; the next pressF does.
        f.gw.run(3.1);  // past the get-in lock
    }
}

}  // namespace
