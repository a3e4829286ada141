/*
 * Pins down when the engine calls component hooks, when objects come and go, and how look-ups find
 * them. Tests build objects in a world, step it by a chosen frame time, and compare the hook names
 * that Recorder logged with an expected list. Recorder reaches that list through the global gLog,
 * which the fixture sets before a test body and clears after it. On an active object, outside a
 * build, addComponent itself runs the creation hooks, so tests about later hooks clear the log
 * first. Plain references dangle once their object is destroyed, so tests watch it through a Ref
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Null outside a fixture's test body; Recorder then drops its entries instead of writing to a log
// that may be gone.
std::vector<std::string>* gLog = nullptr;

// Records every hook it gets, with its name as prefix.
class Recorder : public Component {
public:
    // Read at the moment a hook runs, so a tag set after addComponent shows in awake and enable
    // only when creation was deferred.
    std::string tag = "r";
    void add(const std::string& what) {
        if (gLog) gLog->push_back(tag + ":" + what);
    }
    void awake() override { add("awake"); }
    void onEnable() override { add("enable"); }
    void start() override { add("start"); }
    void fixedUpdate() override { add("fixed"); }
    void update() override { add("update"); }
    void lateUpdate() override { add("late"); }
    void onGUI() override { add("gui"); }
    void onDisable() override { add("disable"); }
    void onDestroy() override { add("destroy"); }
};

// Overrides a single hook, which lets tests check both the hook mask and the number of frames that
// reached the component.
class OnlyUpdate : public Component {
public:
    int updates = 0;
    void update() override { ++updates; }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    // Runs before the members are destroyed, so a hook fired while tw goes away finds a null gLog.
    // The log is also declared before tw and therefore outlives it.
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> log;
    TestWorld tw;
};

TEST_F(LifecycleTest, NewComponentRunsCreationEnableThenStartBeforeItsFirstSteps) {
    GameObject& o = tw.create();
    o.addComponent<Recorder>();
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable"}));
    log.clear();
    tw.step(1, 0.02f);  // exactly one physics step
    EXPECT_EQ(log, (std::vector<std::string>{"r:start", "r:fixed", "r:update", "r:late", "r:gui"}));
}

TEST_F(LifecycleTest, FrameOrderOfPhasesIsFixed) {
    std::vector<Phase> phases;
    tw.world().setPhaseObserver([&](Phase p) { phases.push_back(p); });
    tw.step();
    // The whole list is compared, so a phase that is skipped, repeated or added fails just as one
    // out of order does.
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::Start, Phase::Input, Phase::Physics, Phase::Frame,
                                          Phase::Animation, Phase::AfterFrame, Phase::Render,
                                          Phase::Gui, Phase::Destruction}));
}

TEST_F(LifecycleTest, PhysicsStepsFollowAccumulatedTime) {
    GameObject& o = tw.create();
    o.addComponent<Recorder>();
    tw.step(1, 0.05f);  // 2 steps, 0.01 carried over
    tw.step(1, 0.01f);  // carried 0.01 + 0.01 = one more
    int fixed = 0;
    // The comparison yields 0 or 1, so the sum counts the physics entries and ignores the other
    // hooks in the log.
    for (auto& l : log) fixed += l == "r:fixed";
    EXPECT_EQ(fixed, 3);
}

TEST_F(LifecycleTest, LongFramesAreClampedBeforeAccumulating) {
    GameObject& o = tw.create();
    o.addComponent<Recorder>();
    tw.step(1, 10.0f);  // a stall: at most a third of a second is simulated
    int fixed = 0;
    for (auto& l : log) fixed += l == "r:fixed";
    // A frame of 0.3333 s holds 16 whole steps of 0.02 s, 0.32 s in all; the remaining 0.0133 s is
    // too short for another. Without the clamp, 10 s would make about 500 steps.
    EXPECT_EQ(fixed, 16);
    EXPECT_NEAR(tw.time().deltaTime(), 1.0f / 3.0f, 1e-6);
}

TEST_F(LifecycleTest, TimeScaleChangesHowManyStepsRunNotTheirLength) {
    struct Probe : Component {
        int steps = 0;
        float seen = 0;
        void fixedUpdate() override {
            ++steps;
            seen = time().deltaTime();
        }
    };
    struct Case { float scale; int steps; };
    // The scale stretches the time that is fed to the physics steps: 0.1 s at scale 2 is 0.2 s, so
    // 10 steps; at 0.5 it is 0.05 s, so 2 steps with 0.01 s left over. The counts 5 and 10 sit
    // exactly on a step boundary, so rounding in the accumulated time would show up as a missing
    // step.
    for (const Case c : {Case{1, 5}, Case{2, 10}, Case{0.5f, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.scale);
        // A fresh world for each case, so that neither leftover time nor the previous scale shifts
        // the count.
        TestWorld w;
        Probe& p = w.create().addComponent<Probe>();
        w.world().time().setTimeScale(c.scale);
        w.step(10, 0.01f);  // 0.1 s of real time
        EXPECT_EQ(p.steps, c.steps);
        // At scale 0 no physics step runs and seen keeps its initial 0, so there is no length to
        // compare.
        if (c.steps > 0) {
            EXPECT_FLOAT_EQ(p.seen, 0.02f);
        }
    }
}

// Deactivating the parent reaches the child's onDisable, which destroys the child in the middle of
// that same walk down the tree. The walk must therefore cope with objects and components vanishing
// under it.
TEST_F(LifecycleTest, AHandlerThatDestroysItsObjectWhileItIsDeactivatedIsSafe) {
    struct SelfDestruct : Component {
        void onDisable() override { scene().destroyImmediate(gameObject()); }
    };
    GameObject& parent = tw.create("parent");
    GameObject& child = tw.create("child", &parent.transform());
    // Added before the Recorder, so the child is destroyed while it still has another component
    // after the one being called.
    child.addComponent<SelfDestruct>();
    child.addComponent<Recorder>();
    tw.create("grandchild", &child.transform()).addComponent<SelfDestruct>();
    // After setActive the reference child dangles, so the test asks the Ref, which turns false
    // when its object is gone.
    Ref<GameObject> ref(child);
    parent.setActive(false);
    EXPECT_FALSE(ref);
    // Only the parent is left: the grandchild went as well.
    EXPECT_EQ(tw.scene().objectCount(), 1u);
    // Runs a whole frame afterwards, which would touch a destroyed component if some list of the
    // world still held it.
    tw.step();
}

TEST_F(LifecycleTest, FrameTimeInsidePhysicsStepIsTheFixedStep) {
    struct Probe : Component {
        float seenFixed = -1, seenFrame = -1;
        void fixedUpdate() override { seenFixed = time().deltaTime(); }
        void update() override { seenFrame = time().deltaTime(); }
    };
    Probe& p = tw.create().addComponent<Probe>();
    // One frame of 0.05 s contains two physics steps, so the same clock has to answer 0.02 inside
    // fixedUpdate and 0.05 again by the time update runs.
    tw.step(1, 0.05f);
    EXPECT_FLOAT_EQ(p.seenFixed, 0.02f);
    EXPECT_FLOAT_EQ(p.seenFrame, 0.05f);
}

TEST(Lifecycle, ClocksInsidePhysicsStepsReadTheSameAtAnyFrameRate) {
    // Each physics step reads the step's own time, one step after the last, however the
    // frames fall; the frame's clock itself is not held back.
    struct Probe : Component {
        std::vector<double> seen;
        void fixedUpdate() override { seen.push_back(time().timeSinceLevelLoad()); }
    };
    // These frames are longer than, equal to and shorter than a step. At 0.05 s, the first frame
    // runs two steps that must read 0.02 and 0.04, although the frame itself ends at 0.05.
    for (const float frame : {1 / 30.0f, 1 / 50.0f, 1 / 144.0f, 0.05f}) {
        SCOPED_TRACE(frame);
        TestWorld tw;
        Probe& p = tw.create().addComponent<Probe>();
        tw.run(1.0, frame);
        // One second holds 50 steps, but rounding in the summed frame times may leave the last one
        // just short of due.
        ASSERT_GE(p.seen.size(), 49u);
        for (size_t i = 0; i < p.seen.size(); ++i) EXPECT_NEAR(p.seen[i], 0.02 * double(i + 1), 1e-6);
        EXPECT_NEAR(tw.time().timeSinceLevelLoad(), 1.0, frame);
    }
}

TEST_F(LifecycleTest, AllCreationStepsOfABuildRunBeforeAnyStart) {
    // Inside build, creation hooks are held back until the function returns; then each object gets
    // awake and enable together, in the order of creation.
    tw.scene().build([&] {
        GameObject& a = tw.create("a");
        a.addComponent<Recorder>().tag = "a";
        GameObject& b = tw.create("b");
        b.addComponent<Recorder>().tag = "b";
        EXPECT_TRUE(log.empty());  // values set after addComponent are in place before awake
    });
    EXPECT_EQ(log, (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable"}));
    log.clear();
    // Too short for a physics step, though start does not wait for one.
    tw.step(1, 0.001f);
    EXPECT_EQ(log[0], "a:start");
    EXPECT_EQ(log[1], "b:start");
}

// The hooks follow the combined state, component enabled and object active, and fire when that
// result flips rather than when either flag is set.
TEST_F(LifecycleTest, EnableAndDisableFireOnlyOnRealChange) {
    GameObject& o = tw.create();
    Recorder& r = o.addComponent<Recorder>();
    log.clear();
    r.setEnabled(true);
    o.setActive(true);
    EXPECT_TRUE(log.empty());
    r.setEnabled(false);
    r.setEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"r:disable"}));
    log.clear();
    o.setActive(false);  // already disabled component: no second disable
    r.setEnabled(true);  // object inactive: nothing yet
    EXPECT_TRUE(log.empty());
    o.setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r:enable"}));
}

// The child's own flag stays true under an inactive parent, yet creation waits for the state of
// the whole chain. Activating the parent then runs awake, which had not happened before, followed
// by enable.
TEST_F(LifecycleTest, InactiveObjectDefersCreationUntilActivated) {
    GameObject& parent = tw.create("parent");
    parent.setActive(false);
    GameObject& child = tw.create("child", &parent.transform());
    child.addComponent<Recorder>();
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_TRUE(log.empty());
    parent.setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredToFrameEnd) {
    GameObject& o = tw.create();
    o.addComponent<Recorder>();
    Ref<GameObject> ref(o);
    tw.step();
    log.clear();
    tw.scene().destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    tw.step();
    EXPECT_FALSE(ref);
    // Destruction comes after the frame's other hooks, so its two entries are the last in the log,
    // disable before destroy.
    EXPECT_EQ(log.back(), "r:destroy");
    EXPECT_EQ(log[log.size() - 2], "r:disable");
    // The frame it was destroyed in still ran its hooks.
    EXPECT_NE(std::find(log.begin(), log.end(), "r:update"), log.end());
}

TEST_F(LifecycleTest, DelayedDestructionWaitsForGameTime) {
    GameObject& o = tw.create();
    Ref<GameObject> ref(o);
    tw.scene().destroy(o, 0.5f);
    // Stops 0.1 s short of the delay, and the next run ends 0.1 s past it, so rounding over the
    // frames cannot decide the result.
    tw.run(0.4);
    EXPECT_TRUE(ref);
    tw.run(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildren) {
    GameObject& p = tw.create("p");
    GameObject& c = tw.create("c", &p.transform());
    Ref<GameObject> child(c);
    tw.scene().destroy(p);
    tw.step();
    EXPECT_FALSE(child);
    EXPECT_EQ(tw.scene().objectCount(), 0u);
}

TEST_F(LifecycleTest, OnlyComponentsThatOverrideAHookAreCalled) {
    OnlyUpdate& u = tw.create().addComponent<OnlyUpdate>();
    // Compared for equality, so a bit set for a hook that is merely inherited would fail too.
    EXPECT_EQ(u.hookMask(), uint32_t(Hook::Update));
    tw.step(3);
    EXPECT_EQ(u.updates, 3);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        OnlyUpdate* made = nullptr;
        void update() override {
            // The guard keeps made on the first component; without it each frame would add another
            // and made would point to the newest, which has no updates yet.
            if (!made) made = &gameObject().addComponent<OnlyUpdate>();
        }
    };
    Spawner& s = tw.create().addComponent<Spawner>();
    tw.step();
    ASSERT_NE(s.made, nullptr);
    EXPECT_EQ(s.made->updates, 0);
    tw.step();
    EXPECT_EQ(s.made->updates, 1);
}

TEST_F(LifecycleTest, RemovingAComponentAtRunTime) {
    GameObject& o = tw.create();
    Recorder& r = o.addComponent<Recorder>();
    Ref<Recorder> ref(r);
    tw.step();
    tw.scene().destroy(r);
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);  // gone for lookups at once
    // The component is freed in this frame, after which r dangles and only ref may be asked.
    tw.step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.components().size(), 0u);
}

// A look-up by class finds the first component that is one, its own class or a class
// derived from it, in the order they were added, asked once or again (the answers per
// class are remembered), through a base class or a second base that is not a component.
namespace kinds {
struct Steering {
    virtual ~Steering() = default;
};
struct Wheel : Component {};
// Steering is the second base, so its part of the object normally lies at another address than the
// Component part. A look-up has to convert the pointer, not just reinterpret it.
struct FrontWheel : Wheel, Steering {};
struct Lamp : Component {};
}  // namespace kinds

TEST_F(LifecycleTest, LooksUpComponentsByTheirClassOrABaseOfIt) {
    using namespace kinds;
    GameObject& o = tw.create();
    // The order matters: front comes before wheel, so a look-up for Wheel must give the derived
    // component, even though a plain Wheel is present.
    Lamp& lamp = o.addComponent<Lamp>();
    FrontWheel& front = o.addComponent<FrontWheel>();
    Wheel& wheel = o.addComponent<Wheel>();
    GameObject& other = tw.create();
    Wheel& otherWheel = other.addComponent<Wheel>();
    // The second round repeats the questions once answers are remembered, including those that
    // found nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o.getComponent<Lamp>(), &lamp);
        EXPECT_EQ(o.getComponent<Wheel>(), &front) << "the first that is a Wheel";
        EXPECT_EQ(o.getComponent<FrontWheel>(), &front);
        EXPECT_EQ(o.getComponent<Steering>(), static_cast<Steering*>(&front));
        EXPECT_EQ(o.getComponents<Wheel>(), (std::vector<Wheel*>{&front, &wheel}));
        EXPECT_EQ(o.getComponents<Component>().size(), 3u);
        EXPECT_EQ(other.getComponent<Wheel>(), &otherWheel);
        EXPECT_EQ(other.getComponent<FrontWheel>(), nullptr);
        EXPECT_EQ(other.getComponent<Lamp>(), nullptr);
        // The scene's look-ups by class find the same, in the order the components came.
        EXPECT_EQ(tw.scene().findObjectsOfType<Wheel>(), (std::vector<Wheel*>{&front, &wheel, &otherWheel}));
        EXPECT_EQ(tw.scene().findObjectOfType<FrontWheel>(), &front);
        EXPECT_EQ(tw.scene().findObjectsOfType<Steering>(), (std::vector<Steering*>{&front}));
        // Scene look-ups leave out components on inactive objects unless true is passed; the
        // object is activated again below so that both rounds start alike.
        other.setActive(false);
        EXPECT_EQ(tw.scene().findObjectsOfType<Wheel>(), (std::vector<Wheel*>{&front, &wheel}));
        EXPECT_EQ(tw.scene().findObjectsOfType<Wheel>(true).size(), 3u);
        EXPECT_EQ(tw.scene().findObjectOfType<Lamp>(), &lamp);
        other.setActive(true);
    }
    // No step follows, so the destroyed component must drop out of remembered answers at once, not
    // at the end of the frame.
    tw.scene().destroy(front);
    EXPECT_EQ(o.getComponent<Wheel>(), &wheel);
    EXPECT_EQ(o.getComponent<Steering>(), nullptr);
    EXPECT_EQ(tw.scene().findObjectOfType<Wheel>(), &wheel);
    EXPECT_EQ(tw.scene().findObjectOfType<Steering>(), nullptr);
}

TEST_F(LifecycleTest, FindsComponentsInChildrenAndParents) {
    GameObject& root = tw.create("root");
    GameObject& mid = tw.create("mid", &root.transform());
    GameObject& leaf = tw.create("leaf", &mid.transform());
    OnlyUpdate& onLeaf = leaf.addComponent<OnlyUpdate>();
    Recorder& onRoot = root.addComponent<Recorder>();
    EXPECT_EQ(root.getComponentInChildren<OnlyUpdate>(), &onLeaf);
    EXPECT_EQ(leaf.getComponentInParent<Recorder>(), &onRoot);
    // The leaf's own flag is untouched; it counts as inactive because an object above it is.
    mid.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<OnlyUpdate>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<OnlyUpdate>(true), &onLeaf);
    EXPECT_EQ(root.getComponentsInChildren<OnlyUpdate>(true).size(), 1u);
    EXPECT_EQ(tw.scene().find("leaf"), nullptr);  // inactive objects are not found by name
}

TEST_F(LifecycleTest, TemplatesBuildTreesThatAwakeComplete) {
    // The function builds the tree anew for each instance. Its tags are set after addComponent and
    // still appear in the awake entries, so creation hooks wait until the whole tree stands.
    auto tpl = tw.world().templates().add("pair", [](Scene& s) -> GameObject& {
        GameObject& root = s.createObject("root");
        root.addComponent<Recorder>().tag = "root";
        GameObject& kid = s.createObject("kid", &root.transform());
        kid.addComponent<Recorder>().tag = "kid";
        return root;
    });
    GameObject& holder = tw.create("holder");
    holder.transform().setPosition({10, 0, 0});
    GameObject& made = tw.scene().instantiate(*tpl, {1, 2, 3}, math::euler(0, 90, 0), &holder.transform());
    EXPECT_EQ(made.transform().parent(), &holder.transform());
    // The holder stands at x 10, so reading 1 and not 11 shows that the position given is in world
    // space, not relative to the parent.
    EXPECT_NEAR(made.transform().position().x, 1, 1e-5);
    EXPECT_NEAR(made.transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(log, (std::vector<std::string>{"root:awake", "root:enable", "kid:awake", "kid:enable"}));
    EXPECT_EQ(tw.world().templates().find("nope"), nullptr);
}

// A system is found by the type it was added as, in the world it was added to.
TEST(WorldSystems, AreFoundByTheirOwnTypeInTheirOwnWorld) {
    struct Sounds : WorldSystem {};
    struct Pictures : WorldSystem {};
    // Derives from Pictures to show that a system is not found through its base class, unlike a
    // component.
    struct Photos : Pictures {};
    TestWorld a, b;
    Sounds& sounds = a.world().addSystem<Sounds>();
    Photos& photos = b.world().addSystem<Photos>();
    EXPECT_EQ(a.world().system<Sounds>(), &sounds);
    EXPECT_EQ(b.world().system<Photos>(), &photos);
    EXPECT_EQ(a.world().system<Photos>(), nullptr);
    EXPECT_EQ(b.world().system<Sounds>(), nullptr);
    EXPECT_EQ(b.world().system<Pictures>(), nullptr) << "only as the type it was added as";
    // Added after earlier look-ups in the same world; it must be found now without disturbing
    // Sounds and without appearing in the other world.
    Pictures& pictures = a.world().addSystem<Pictures>();
    EXPECT_EQ(a.world().system<Pictures>(), &pictures);
    EXPECT_EQ(a.world().system<Sounds>(), &sounds);
    EXPECT_EQ(b.world().system<Pictures>(), nullptr);
}

}  // namespace
