/*
 * Plays car entry and exit through real frames and checks DriveVehicle together with the car's
 * record, cameras, sounds and seated driver. A ride goes Idle, OpenDoor, inCar, RollDoor, Sit,
 * then OutCar and CloseDoor back to Idle, while leaving a fast car skips CloseDoor. Many tests
 * hand a watcher to the stepping helpers, so rules are checked on every frame and not just at the
 * end. Two waits shape the timing: a 3-second lock between commands and a 2-second seated clip
 * that must finish before an exit is honoured. The remaining tests cover thrown-out drivers, the
 * seeded driver choice, parked templates and camera defaults.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/companion/GirlDoorHandler.h"
#include "tests/game/player/EntryFixture.h"

namespace {

using engine::Vec3;
using entry_test::EntryFixture;
using game::CarEntryState;
using game::VehicleStatus;
namespace math = engine::math;

// Stands in for the companion's handler: counts the leave calls.
class CountingDoorHandler : public game::GirlDoorHandler {
public:
    // Only the count changes; the base behaviour is not run, so no companion has to exist in the
    // scene.
    void OutGirlDoor() override { ++calls; }
    int calls = 0;
};

// Needs a child of the car named GirlTrigger, as the result of find is used directly. The trigger
// object owns the handler and the record merely points to it, so the returned reference lasts as
// long as the car.
CountingDoorHandler& addCompanionHandler(EntryFixture& f) {
    engine::GameObject& trigger = f.car->transform().find("GirlTrigger")->gameObject();
    auto& handler = trigger.addComponent<CountingDoorHandler>();
    f.record->_girldoorhandler = &handler;
    return handler;
}

// The angle in degrees between the door's local rotation and its shut pose. It has no sign, so a
// door opening to either side reads as positive, and being local it does not change when the car
// turns.
float doorYaw(const EntryFixture& f) { return math::angle(f.record->door->localRotation(), math::identity()); }

float horizontalDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec3(a.x - b.x, 0, a.z - b.z)); }

// Whether any collider of the car touches the player's standing capsule.
bool playerInsideCar(EntryFixture& f) {
    // Three spheres of radius 0.25 at heights 0.4, 0.9 and 1.4 cover the body from 0.15 to 1.65
    // above the feet. Triggers are ignored, because standing in the door's trigger is not standing
    // inside the car. The root comparison relies on the car having no parent.
    const Vec3 feet = f.player->transform().position();
    for (float h : {0.4f, 0.9f, 1.4f})
        for (engine::Collider* c : f.gw.physics().overlapSphere(feet + Vec3(0, h, 0), 0.25f, ~0u,
                                                                 engine::QueryTriggers::Ignore))
            if (c->transform().root() == &f.car->transform()) return true;
    return false;
}

// Checks, after every frame, the switches that entry promises: the on-foot components are
// off exactly while a car is chosen, and the chase camera is on from the first seated frame
// until the way out turns it back.
struct Invariants {
    // Pass this with std::ref: the stepping helpers would otherwise work on a copy, and `previous`
    // and the counters would be lost between calls.
    EntryFixture& f;
    CarEntryState previous = CarEntryState::Idle;
    int seatedFrames = 0;
    int failures = 0;

    void operator()() {
        const CarEntryState state = f.drive->carState;
        // Both questions are needed because a half-switched player is neither fully on nor fully
        // off. With a car chosen, the first comparison catches that mix; with none chosen, the
        // second does.
        if (f.drive->carSelected != f.onFootComponentsOff() || f.drive->carSelected == f.onFootComponentsOn()) {
            ADD_FAILURE() << "on-foot components do not follow the choice at state " << int(state);
            ++failures;
        }
        // Starting from the camera's actual state lets the changeover frames pass either way. On
        // the first Sit frame after RollDoor, and on the first CloseDoor frame after OutCar, no
        // branch below applies, so the expectation stays equal to what is seen. From the second
        // such frame on the value is fixed.
        bool chaseExpected = f.chase().enabled();
        if (state == CarEntryState::OutCar || (state == CarEntryState::Sit && previous == CarEntryState::Sit))
            chaseExpected = true;
        else if (state != CarEntryState::Sit && state != CarEntryState::CloseDoor)
            chaseExpected = false;
        else if (state == CarEntryState::CloseDoor && previous == CarEntryState::CloseDoor)
            chaseExpected = false;
        // The second half demands that exactly one of the two cameras is enabled: both on or both
        // off is a failure.
        if (f.chase().enabled() != chaseExpected || f.onFootCamera().enabled() == f.chase().enabled()) {
            ADD_FAILURE() << "chase camera " << f.chase().enabled() << " at state " << int(state) << " after "
                          << int(previous);
            ++failures;
        }
        // Ownership of the car is checked from the second seated frame, the same frame from which
        // the chase camera is required.
        if (state == CarEntryState::Sit && previous == CarEntryState::Sit) {
            ++seatedFrames;
            if (f.ai().vehicleStatus != VehicleStatus::Player) ADD_FAILURE() << "seated but the car is not the player's";
        }
        // Must come last, since the checks above compare this frame's state with the one before.
        previous = state;
    }
};

TEST(DriveVehicle, GetInDriveFiftyMetresAndGetOut) {
    EntryFixture f;
    CountingDoorHandler& companion = addCompanionHandler(f);
    Invariants check{f};
    ASSERT_FALSE(f.drive->carSelected);
    EXPECT_TRUE(f.onFootComponentsOn());

    f.pressF(std::ref(check));
    ASSERT_TRUE(f.drive->carSelected);
    EXPECT_EQ(f.player->transform().parent(), &*f.record->sitPoint) << "the player rides on the seat from the approach";
    ASSERT_TRUE(f.runUntil([&] { return f.drive->carState == CarEntryState::Sit; }, 6, std::ref(check)));
    EXPECT_LT(glm::distance(f.player->transform().position(), f.record->sitPoint->position()), 0.01f);
    EXPECT_LT(doorYaw(f), 0.5f) << "the door is shut once seated";
    EXPECT_FALSE(f.record->driving);
    // Sit is reached one frame before the chase camera is demanded, so a short wait is allowed
    // here instead of an immediate check.
    ASSERT_TRUE(f.runUntil([&] { return f.chase().enabled(); }, 0.1, std::ref(check)));
    EXPECT_EQ(f.chase().target.get(), &f.car->transform());
    EXPECT_EQ(f.chase().cameraSwitchView.size(), 3u);
    EXPECT_EQ(f.ai().vehicleStatus, VehicleStatus::Player);

    const Vec3 start = f.car->transform().position();
    f.gw.input().postKey(engine::Key::W, true);
    ASSERT_TRUE(f.runUntil([&] { return horizontalDistance(f.car->transform().position(), start) > 50; }, 30, std::ref(check)));
    f.gw.input().postKey(engine::Key::W, false);
    f.gw.input().postKey(engine::Key::S, true);
    // The car is braked to below speed 1 first, because leaving at speed takes the bail-out path,
    // with a different animation and the door left open.
    ASSERT_TRUE(f.runUntil([&] { return f.car->speed < 1; }, 15, std::ref(check)));
    f.gw.input().postKey(engine::Key::S, false);
    EXPECT_EQ(f.player->transform().parent(), &*f.record->sitPoint) << "the player travels with the car";

    f.pressF(std::ref(check));
    ASSERT_TRUE(f.runUntil([&] { return !f.drive->carSelected; }, 6, std::ref(check)));
    EXPECT_EQ(check.failures, 0);
    // Guards the watcher itself: with no seated frames counted, its check of the car's status
    // would have passed without ever running.
    EXPECT_GT(check.seatedFrames, 0);
    EXPECT_EQ(f.player->transform().parent(), nullptr);
    EXPECT_TRUE(f.onFootComponentsOn());
    EXPECT_EQ(f.ai().vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_LT(glm::distance(f.player->transform().position(), f.record->handleTrigger->position()), 0.05f);
    const Vec3 e = f.player->transform().eulerAngles();
    EXPECT_NEAR(math::deltaAngle(e.x, 0), 0, 1e-3);
    EXPECT_NEAR(math::deltaAngle(e.z, 0), 0, 1e-3);
    EXPECT_LT(doorYaw(f), 0.5f);
    EXPECT_EQ(companion.calls, 1);
    EXPECT_FALSE(f.chase().enabled());
    EXPECT_TRUE(f.onFootCamera().enabled());

    ASSERT_EQ(f.drive->rides().size(), 1u);
    EXPECT_GT(f.drive->distanceDriven(), 50);
    EXPECT_FALSE(f.drive->rides()[0].bailedOut);
    EXPECT_EQ(f.drive->rides()[0].vehicle, f.car->gameObject().name());
    EXPECT_GE(f.drive->rides()[0].leftAt, f.drive->rides()[0].seatedAt);

    // On foot again: the player walks and lands on the ground.
    f.gw.run(1.0);
    EXPECT_TRUE(f.drive->characterComponents.myThirdPersonCharacter->m_OnGround);
    EXPECT_FALSE(playerInsideCar(f));
}

TEST(DriveVehicle, EachStageSetsItsAnimatorValueTurnsTheDoorAndPlaysItsSound) {
    EntryFixture f;
    CountingDoorHandler& companion = addCompanionHandler(f);
    engine::AudioSource& open = *f.car->carSounds.openDoor;
    engine::AudioSource& close = *f.car->carSounds.closeDoor;
    std::vector<std::pair<CarEntryState, float>> stages;  // each new state with "CarStatus"
    std::vector<std::string> sounds;                       // door sounds in the order started
    bool openWas = false, closeWas = false;
    float widest = 0;
    auto watch = [&] {
        // A state is stored with the animator value found on the first frame it is seen. The value
        // must therefore be set in the same frame as the state; one set a frame later would be
        // recorded wrongly and fail the comparison.
        const CarEntryState s = f.drive->carState;
        if (stages.empty() || stages.back().first != s)
            stages.emplace_back(s, f.drive->characterAnimator->getFloat("CarStatus"));
        // A sound counts when it plays now but did not at the last look, so one long sound is
        // listed once however many frames it lasts.
        if (open.isPlaying() && !openWas) sounds.push_back("open");
        if (close.isPlaying() && !closeWas) sounds.push_back("close");
        openWas = open.isPlaying();
        closeWas = close.isPlaying();
        widest = std::max(widest, doorYaw(f));
    };
    // Two rides: the companion is asked to leave once for each.
    for (int ride = 0; ride < 2; ++ride) {
        SCOPED_TRACE(ride);
        stages.clear();
        sounds.clear();
        widest = 0;
        f.gw.run(3.1);  // the get-in/out lock of the last press has run out
        f.pressF(watch);
        ASSERT_TRUE(f.runUntil([&] { return f.drive->carState == CarEntryState::Sit; }, 6, watch));
        EXPECT_GT(widest, 40.0f) << "the door opened on the way in";
        // The wait outlasts both the 3-second lock and the 2-second seated clip, so a short press
        // is enough to get out. The watcher can rest meanwhile, as the state stays Sit.
        f.gw.run(3.1);
        f.pressF(watch);
        ASSERT_TRUE(f.runUntil([&] { return !f.drive->carSelected; }, 6, watch));
        // The opening Idle is compared with its own recorded value because CarStatus is not reset
        // after a ride: the first ride ends in Idle at 6, so the second one starts there at 6. All
        // later values are fixed.
        const std::vector<std::pair<CarEntryState, float>> expected = {
            {CarEntryState::Idle, stages.front().second}, {CarEntryState::OpenDoor, 1},
            {CarEntryState::inCar, 2}, {CarEntryState::RollDoor, 3}, {CarEntryState::Sit, 4},
            {CarEntryState::OutCar, 5}, {CarEntryState::CloseDoor, 6}, {CarEntryState::Idle, 6}};
        EXPECT_EQ(stages, expected);
        EXPECT_EQ(sounds, (std::vector<std::string>{"open", "close", "open", "close"}));
        EXPECT_FALSE(f.drive->characterAnimator->getBool("DriveCar"));
        EXPECT_EQ(companion.calls, ride + 1);
    }
}

TEST(DriveVehicle, LockStopsAnImmediateSecondPressInTouchMode) {
    // Commands go through the hub's methods here and no key is posted, so the lock is tested at
    // the point where a touch button would call in.
    EntryFixture f;
    f.hub->controlMode = game::ControlMode::touch;
    Invariants check{f};
    f.hub->GetInVehicle();
    f.hub->GetOutVehicle();  // within the 3-second lock: ignored
    EXPECT_TRUE(game::GameControl::driving);
    ASSERT_TRUE(f.runUntil([&] { return f.drive->carState == CarEntryState::Sit; }, 6, std::ref(check)));
    // Seated long enough for the exit to be honoured, still asking to drive.
    f.gw.run(2.5);
    // After 2.5 seconds the seated clip is over and could no longer hold back an exit. Still being
    // in Sit shows that the early GetOutVehicle was dropped and not merely delayed.
    EXPECT_EQ(f.drive->carState, CarEntryState::Sit);
    f.hub->GetOutVehicle();
    EXPECT_FALSE(game::GameControl::driving);
    ASSERT_TRUE(f.runUntil([&] { return !f.drive->carSelected; }, 6, std::ref(check)));
    EXPECT_EQ(check.failures, 0);
    // Asking again at once does nothing: the player stays on foot.
    f.hub->GetInVehicle();
    EXPECT_FALSE(game::GameControl::driving);
    f.gw.run(1.0);
    EXPECT_FALSE(f.drive->carSelected);
}

TEST(DriveVehicle, StandingInTheTriggerShowsTheGetInControlOnly) {
    EntryFixture f;
    engine::GameObject& control = f.gw.create("GetIn");
    // The control starts hidden, so finding it active later proves that standing in the trigger
    // switched it on.
    control.setActive(false);
    f.hub->getInVehicle = &control;
    f.gw.run(0.2);
    EXPECT_TRUE(control.activeSelf());
    EXPECT_FALSE(f.drive->carSelected);
    f.player->transform().setPosition(f.player->transform().position() - f.record->handleTrigger->forward() * 5.0f);
    f.gw.run(0.2);
    EXPECT_FALSE(control.activeSelf()) << "leaving the trigger hides it";
}

// Far from the origin float rounding keeps the glide a hair off the handle point; the step
// that lands on it must still count as arrived.
TEST(DriveVehicle, ApproachArrivesAtCityCoordinates) {
    struct Case {
        Vec3 origin;
        float yaw;
    };
    // Between 2048 and 4096 neighbouring float values lie about 0.00024 apart, so at 2400 or 3100
    // a position can miss its target by such a step. An exact comparison there might never
    // succeed, and the player would stay in Idle.
    for (const Case& c : {Case{Vec3(0), 0}, Case{Vec3(0), 37}, Case{Vec3(2400, 0, -1800), 37}, Case{Vec3(-900, 0, 3100), 151}}) {
        SCOPED_TRACE(c.origin.x);
        EntryFixture f(c.origin, true, c.yaw);
        f.pressF();
        ASSERT_TRUE(f.drive->carSelected);
        EXPECT_TRUE(f.runUntil([&] { return f.drive->carState != CarEntryState::Idle; }, 2));
    }
}

TEST(DriveVehicle, BailOutAboveSpeedTenLeavesThePlayerBesideTheRollingCar) {
    EntryFixture f;
    CountingDoorHandler& companion = addCompanionHandler(f);
    Invariants check{f};
    f.pressF(std::ref(check));
    ASSERT_TRUE(f.runUntil([&] { return f.drive->carState == CarEntryState::Sit; }, 6, std::ref(check)));
    f.gw.input().postKey(engine::Key::W, true);
    // The way out is honoured once the seated clip has played once (2 s).
    const double seated = f.gw.time().time();
    // Both conditions matter. Speed 40 is far above the limit of 10, so the car is still fast when
    // the press is handled, and 2.1 seconds outlast the seated clip, so a tap is not ignored.
    ASSERT_TRUE(f.runUntil([&] { return f.car->speed > 40 && f.gw.time().time() > seated + 2.1; }, 20, std::ref(check)));
    f.gw.input().postKey(engine::Key::W, false);
    f.pressF(std::ref(check));
    float carStatus = 0;
    bool sawCloseDoor = false;
    ASSERT_TRUE(f.runUntil(
        [&] {
            // The highest value is kept, since the normal exit reaches only 5 and 6 while the
            // bail-out uses 7. Together with CloseDoor never being seen, this tells the two ways
            // out apart.
            carStatus = std::max(carStatus, f.drive->characterAnimator->getFloat("CarStatus"));
            sawCloseDoor |= f.drive->carState == CarEntryState::CloseDoor;
            return !f.drive->carSelected;
        },
        3, std::ref(check)));
    EXPECT_EQ(carStatus, 7);
    EXPECT_FALSE(sawCloseDoor);
    EXPECT_GT(f.car->speed, 10) << "the car is still moving when the player is out";
    EXPECT_FALSE(f.chase().enabled());
    EXPECT_EQ(f.ai().vehicleStatus, VehicleStatus::EmptyOn);
    EXPECT_GT(doorYaw(f), 20) << "the door is left open";
    EXPECT_TRUE(f.drive->rides().back().bailedOut);
    EXPECT_EQ(companion.calls, 1);
    EXPECT_EQ(f.player->transform().parent(), nullptr);
    EXPECT_FALSE(playerInsideCar(f)) << "released outside the car's body";

    const Vec3 released = f.player->transform().position();
    f.gw.run(1.5, 1.0f / 60);
    EXPECT_EQ(check.failures, 0);
    // The height is compared with the street at the fixture's origin: a player released too high,
    // or pushed through the ground, would be off by more than 0.15 after 1.5 seconds.
    EXPECT_LT(std::abs(f.player->transform().position().y - f.origin.y), 0.15f) << "the player stands on the ground";
    EXPECT_LT(horizontalDistance(f.player->transform().position(), released), 3.0f);
    EXPECT_GT(horizontalDistance(f.car->transform().position(), f.player->transform().position()), 4.0f)
        << "the car rolls on";
    EXPECT_FALSE(f.drive->carSelected);
}

TEST(CarComponents, ThrownOutDriverIsASeparateFallingBodyDestroyedLater) {
    struct Case {
        const char* name;
        bool clips;
        bool source;
    };
    // The second and third cases each take away one thing the cry needs. The throw itself must go
    // on as before, just without a sound.
    for (const Case& c : {Case{"death sound", true, true}, Case{"no clips", false, true}, Case{"no source", true, false}}) {
        SCOPED_TRACE(c.name);
        EntryFixture f;
        engine::Transform* driver = f.record->seatedDriverTransform();
        ASSERT_NE(driver, nullptr);
        EXPECT_TRUE(driver->gameObject().activeInHierarchy());
        EXPECT_TRUE(driver->isChildOf(f.car->transform()));
        // A seated figure's colliders must be off, or its body parts would collide with the car
        // around them.
        for (engine::Collider* col : driver->gameObject().getComponentsInChildren<engine::Collider>())
            EXPECT_FALSE(col->enabled());
        if (!c.clips) f.record->deathSoundClips.clear();
        if (!c.source) f.gw.scene().destroy(*driver->gameObject().getComponent<engine::AudioSource>());
        // A Ref turns false once its object is destroyed, so the test can ask about the figure
        // after its lifetime ends; a plain pointer would dangle.
        const engine::Ref<engine::GameObject> figure(&driver->gameObject());
        engine::AudioSource* cry = c.source ? figure->getComponent<engine::AudioSource>() : nullptr;

        f.pressF();
        // The record stops naming a seated driver at the moment of the throw, which happens in the
        // inCar stage, before the player sits.
        ASSERT_TRUE(f.runUntil([&] { return f.record->seatedDriverTransform() == nullptr; }, 4));
        EXPECT_EQ(f.drive->carState, CarEntryState::inCar);
        ASSERT_TRUE(figure);
        EXPECT_EQ(figure->transform().parent(), nullptr);
        EXPECT_LT(math::angle(figure->transform().rotation(), math::euler(-34, 0, 0)), 1.0f);
        EXPECT_LT(horizontalDistance(figure->transform().position(), f.record->handleTrigger->position()), 0.2f);
        // Non-kinematic bodies are moved by gravity, and the fall of the hips measured below
        // depends on that.
        for (engine::RigidBody* b : figure->getComponentsInChildren<engine::RigidBody>()) EXPECT_FALSE(b->isKinematic());
        if (cry != nullptr) {
            EXPECT_EQ(cry->isPlaying(), c.clips);
        }

        engine::Transform* hips = figure->transform().find("Hips");
        ASSERT_NE(hips, nullptr);
        const float hipsAt = hips->position().y;
        f.gw.run(1.0);
        ASSERT_TRUE(figure);
        EXPECT_LT(hips->position().y, hipsAt - 0.2f) << "the body falls";
        // With the second already run this makes 10.2 seconds since the throw, just past the
        // 10-second lifetime. The check before it shows that the figure was not removed too soon.
        f.gw.run(9.2);
        EXPECT_FALSE(figure) << "destroyed 10 s after the throw";
        EXPECT_TRUE(f.drive->carSelected) << "entry goes on";
    }
}

// The game draws from the world's random numbers, which the seed (`--seed`) starts: of a
// car's three drivers the one seated is the world's first draw, so it changes with the seed
// and never with anything else.
TEST(CarComponents, TheWorldsSeedPicksTheSeatedDriver) {
    std::set<int> picks;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        testing_support::GameWorld::Options o;
        o.world.seed = seed;
        testing_support::GameWorld gw(o);
        game::CarComponents* record = nullptr;
        gw.scene().build([&] {
            content::CarDesign design;
            engine::GameObject& car = content::CarModel::build(gw.scene(), design);
            engine::Transform* drivers = car.transform().find("Drivers");
            ASSERT_NE(drivers, nullptr);
            // The model's own driver and these two make three. They are added before fit, which
            // gathers the list, and start inactive so that the choice alone decides who is shown.
            for (const char* name : {"Driver2", "Driver3"}) {
                engine::GameObject& d = gw.create(name, drivers);
                d.setActive(false);
            }
            record = &game::CarComponents::fit(car);
        });
        ASSERT_EQ(record->DriversArray.size(), 3u);
        gw.step(1);
        // A separate generator with the same seed repeats the world's sequence. Its first draw
        // matches only if nothing else in the world drew a number before the driver was picked;
        // any new earlier draw would break this test.
        engine::Random draws(seed);
        const int expected = draws.range(0, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(record->DriversArray[size_t(i)]->activeSelf(), i == expected) << i;
        picks.insert(expected);
    }
    // Without this, a choice that ignored the seed could pass if the expected index happened to be
    // the same for all twelve seeds.
    EXPECT_GT(picks.size(), 1u);
}

TEST(CarComponents, EmptyDriverListSeatsNobodyAndEntryWorks) {
    // The second argument leaves the car without drivers, so the throwing stage finds nobody and
    // has to pass straight on to sitting down.
    EntryFixture f(Vec3(0), false);
    EXPECT_TRUE(f.record->DriversArray.empty());
    EXPECT_EQ(f.record->seatedDriverTransform(), nullptr);
    f.pressF();
    EXPECT_TRUE(f.runUntil([&] { return f.drive->carState == CarEntryState::Sit; }, 6));
}

TEST(CarComponents, ParkedCarTemplatesStartEmptyAndIgnoreThePlayersInput) {
    testing_support::GameWorld gw;
    // The drive command is shared by all worlds in the process, so it is cleared here and again at
    // the end; this test has no fixture to do it.
    game::GameControl::resetCommands();
    gw.create("GameControl").addComponent<game::GameControl>();
    engine::GameObject& ground = gw.create("Ground");
    ground.setTag("street");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<engine::BoxCollider>().setSize({400, 1, 400});
    game::CarTemplates::registerAll(gw.world().templates());
    game::DriveVehicle::install(gw.world());
    std::vector<engine::GameObject*> cars;
    float x = -10;
    for (const char* name : {"CarHatchback", "CarSedan", "CarVan"}) {
        engine::TemplateRef t = gw.world().templates().find(name);
        ASSERT_TRUE(t) << name;
        // x grows before it is used, so the cars stand at -4, 2 and 8, far enough apart not to
        // touch.
        cars.push_back(&gw.scene().instantiate(*t, {x += 6, 0, 0}, math::identity()));
    }
    gw.input().postKey(engine::Key::W, true);
    gw.run(2.0);
    for (engine::GameObject* car : cars) {
        SCOPED_TRACE(car->name());
        const VehicleStatus s = car->getComponent<game::AIVehicle>()->vehicleStatus;
        EXPECT_TRUE(s == VehicleStatus::EmptyOff || s == VehicleStatus::EmptyOn);
        const auto* record = car->getComponent<game::CarComponents>();
        ASSERT_NE(record, nullptr);
        // Exactly one record is expected, so making a car from its template must not fit a second
        // one beside the first.
        EXPECT_EQ(car->getComponents<game::CarComponents>().size(), 1u);
        EXPECT_TRUE(record->handleTrigger && record->door && record->sitPoint);
        EXPECT_FALSE(record->deathSoundClips.empty());
        EXPECT_EQ(record->cameraViewSetting.cameraViews.size(), 3u);
        EXPECT_LT(car->getComponent<game::VehicleControl>()->speed, 1) << "W does not drive a parked car";
    }
    game::GameControl::resetCommands();
}

// A default setting has no views of its own; the three that fitted cars carry are added when the
// car is set up.
TEST(CameraViewSetting, Defaults) {
    const game::CameraViewSetting s;
    EXPECT_EQ(s.distance, 5);
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.Angle, 20);
    EXPECT_TRUE(s.cameraViews.empty());
}

}  // namespace
