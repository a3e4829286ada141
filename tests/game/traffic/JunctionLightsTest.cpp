/*
 * Checks the junction light cycle and the lamps that display it by building a small scene, running
 * it for simulated time and reading the states left on the way points. Crossing builds the scene,
 * and its setup callback configures the junction before creation. The junction then writes modes
 * at creation, first light states at start and later ones in its frame steps. Lamp adds a post
 * that reads one way point, so it depends on what the junction wrote. Tests that run the cycle
 * call placePlayer before the first step, because distance to the player decides whether cycles
 * and lamps run.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/Node.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/WaysControl.h"
#include "tests/fixtures/GameWorld.h"

using namespace engine;
using game::AIContoller;
using game::Node;
using game::TrafficLight;
using game::TrafficState;
using game::WaysControl;

namespace {

constexpr TrafficState G = TrafficState::Go, Y = TrafficState::Wait, R = TrafficState::Stop;

// A junction at the origin with up to four way points 1 m apart, the scene manager, and
// a player object of the test's own that the manager measures from.
struct Crossing {
    // The pointers below refer to objects created in this world, so they are valid only while it
    // lives.
    testing_support::GameWorld gw;
    WaysControl* junction = nullptr;
    std::array<Node*, 4> nodes{};
    GameObject* player = nullptr;

    // `setup` sets the junction's fields before creation.
    template <class F>
    explicit Crossing(F&& setup, int wayCount = 4) {
        // Messages logged once per process would otherwise stay silent after an earlier test, and
        // the tests that count them would depend on run order.
        Log::resetOnce();
        // Everything is made inside one build call, so the references and the fields changed by
        // `setup` are in place when the junction's creation code runs.
        junction = &gw.scene().build([&]() -> WaysControl& {
            GameObject& cameras = gw.create("Main Camera");
            auto& manager = gw.create("AIController").addComponent<AIContoller>();
            manager.playerCamera = cameras.addComponent<game::PlayerCamera>();
            manager.vehicleCamera = cameras.addComponent<game::VehicleCamera>();
            auto& j = gw.create("Junction").addComponent<WaysControl>();
            // Maps index k to way k + 1. With a smaller wayCount the remaining slots stay unset
            // and their `nodes` entries stay null.
            engine::Ref<GameObject>* slots[] = {&j.way1, &j.way2, &j.way3, &j.way4};
            for (int k = 0; k < wayCount; ++k) {
                GameObject& w = gw.create(std::to_string(k + 1));
                w.transform().setPosition(Vec3(0, 0, float(k)));
                nodes[size_t(k)] = &w.addComponent<Node>();
                *slots[k] = w;
            }
            // Runs after the slots are filled, so a test can also replace a way here.
            setup(j);
            return j;
        });
    }
    // The manager pointer is static and would outlive this world, leaving the next test a dangling
    // pointer. The body runs before gw is destroyed.
    ~Crossing() { AIContoller::manager = nullptr; }

    // The first call creates the player and hands its transform to the manager; later calls only
    // move it.
    void placePlayer(const Vec3& at) {
        if (player == nullptr) {
            player = &gw.create("Player");
            AIContoller::manager->player = player->transform();
        }
        player->transform().setPosition(at);
    }
    // Dereferences all four nodes, so it may be called only on a Crossing built with four ways.
    std::array<TrafficState, 4> states() const {
        return {nodes[0]->trafficMode, nodes[1]->trafficMode, nodes[2]->trafficMode, nodes[3]->trafficMode};
    }
};

void twoPhases(WaysControl& j) {
    j.TCActive = true;
    // Each entry is a bit mask in which bit k - 1 stands for way k: 5 is binary 0101, ways 1 and
    // 3, and 10 is 1010, ways 2 and 4.
    j.trafficNumbers = {5, 10};  // ways 1 and 3, then ways 2 and 4
    j.TrafficWays = 2;
    j.TrafficTime = 10;
}

TEST(JunctionLights, CreationWritesTheModesOfTheWaysInUse) {
    struct Case {
        int ways;
        std::array<int, 4> modes;
        std::array<const char*, 4> expected;
    };
    // Mode number 1 becomes "TwoWay", while 0 and 2 both become "OnWay". "OneWay" is what a node
    // holds when creation has not written it, so it marks the ways beyond `ways`.
    const Case cases[] = {
        {4, {1, 0, 2, 1}, {"TwoWay", "OnWay", "OnWay", "TwoWay"}},
        {1, {0, 1, 1, 1}, {"OnWay", "OneWay", "OneWay", "OneWay"}},  // only ways up to `ways`
        {2, {1, 1, 0, 0}, {"TwoWay", "TwoWay", "OneWay", "OneWay"}},
    };
    for (const Case& c : cases) {
        Crossing x([&](WaysControl& j) {
            j.ways = c.ways;
            j.way1Mode = c.modes[0], j.way2Mode = c.modes[1], j.way3Mode = c.modes[2], j.way4Mode = c.modes[3];
        });
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(x.nodes[k]->mode, c.expected[k]) << "ways " << c.ways << ", way " << k + 1;
    }
}

TEST(JunctionLights, TwoPhasesAlternateWithThreeSecondsOfYellowBetween) {
    Crossing x(twoPhases);
    x.placePlayer(Vec3(0));
    x.gw.step();
    struct Sample {
        float at;  // s since the first frame
        std::array<TrafficState, 4> states;
    };
    // Green lasts 10 s and yellow 3 s, so changes fall near 10, 13, 23, 26 and 36 s. The samples
    // sit just either side of them, with a little more room later on for whole frames adding up.
    const Sample samples[] = {
        {0.5f, {G, R, G, R}},  {9.9f, {G, R, G, R}},  {10.1f, {Y, Y, Y, Y}}, {12.9f, {Y, Y, Y, Y}},
        {13.1f, {R, G, R, G}}, {22.9f, {R, G, R, G}}, {23.2f, {Y, Y, Y, Y}}, {26.2f, {G, R, G, R}},
        {35.9f, {G, R, G, R}},
    };
    float now = 0;
    for (const Sample& s : samples) {
        // run takes a duration, so only the time since the previous sample is passed.
        x.gw.run(s.at - now);
        now = s.at;
        EXPECT_EQ(x.states(), s.states) << "at " << s.at << " s";
    }
    for (Node* n : x.nodes) EXPECT_TRUE(n->trafficNode);
}

TEST(JunctionLights, TheFirstPhaseIsGreenFromTheStart) {
    Crossing x(twoPhases);
    EXPECT_EQ(x.junction->TrafficTimer, 0);  // start has not run yet
    x.placePlayer(Vec3(0));
    // Runs the starts without a frame step, so no time has been taken off the timers and they can
    // be compared exactly.
    x.gw.scene().flushStarts();
    EXPECT_EQ(x.junction->TrafficTimer, 10);
    EXPECT_EQ(x.junction->TrafficWaitTimer, 3);
    EXPECT_EQ(x.states(), (std::array<TrafficState, 4>{G, R, G, R}));
}

TEST(JunctionLights, WithNoGreenTimeAPhaseIsGreenOnlyInTheFrameOfItsSwitch) {
    Crossing x([](WaysControl& j) {
        twoPhases(j);
        j.TrafficTime = 0;
    });
    x.placePlayer(Vec3(0));
    int phaseOneGreens = 0, phaseTwoGreens = 0;
    for (int frame = 0; frame < 100; ++frame) {  // 10 s
        x.gw.step(1, 0.1f);
        const auto s = x.states();
        // Ways 1 and 2 stand for their phases, since each is listed in only one of the two masks.
        if (s[0] == G) ++phaseOneGreens;
        if (s[1] == G) ++phaseTwoGreens;
        if (s[0] != G && s[1] != G) {
            EXPECT_EQ(s, (std::array<TrafficState, 4>{Y, Y, Y, Y})) << frame;
        }
    }
    // The first frame's yellow follows the start at once; the switches at 3, 6 and 9 s
    // turn phases 2, 1 and 2 green for one frame each.
    EXPECT_EQ(phaseOneGreens, 1);
    EXPECT_EQ(phaseTwoGreens, 2);
}

TEST(JunctionLights, APhaseNumberBeyondTheListLeavesEveryWayRed) {
    Crossing x([](WaysControl& j) {
        twoPhases(j);
        // Phase numbers count from 1 and the list has two entries, so 5 matches neither and both
        // masks get red.
        j.TrafficNumber = 5;
    });
    x.placePlayer(Vec3(0));
    x.gw.run(5);
    EXPECT_EQ(x.states(), (std::array<TrafficState, 4>{R, R, R, R}));
    EXPECT_EQ(x.junction->TrafficNumber, 5);
    x.gw.run(9);  // 10 s of "green" and 3 of yellow; then the cycle starts again at phase 1
    EXPECT_EQ(x.junction->TrafficNumber, 1);
    EXPECT_EQ(x.states(), (std::array<TrafficState, 4>{G, R, G, R}));
}

TEST(JunctionLights, AWayInTwoPhasesShowsTheLastPhaseThatListsIt) {
    Crossing x([](WaysControl& j) {
        twoPhases(j);
        // The masks are 3 and 2. During phase 1, way 2 is green by the first entry, then the
        // second entry, which is not the current phase, turns it red.
        j.trafficNumbers = {1 | 2, 2};  // way 2 in both phases, way 3 in none
    });
    x.placePlayer(Vec3(0));
    x.gw.step();
    EXPECT_EQ(x.nodes[0]->trafficMode, G);
    EXPECT_EQ(x.nodes[1]->trafficMode, R);
    // The mode alone could not show this, because an unwritten node also reads Go; trafficNode
    // becomes true only when the lights write the node.
    EXPECT_FALSE(x.nodes[2]->trafficNode);  // never written
    EXPECT_EQ(x.nodes[2]->trafficMode, G);
}

TEST(JunctionLights, TheLightStepCoversAsManyWaysAsLabelsButNoMoreThanFour) {
    struct Case {
        std::vector<std::string> labels;
        std::array<bool, 4> written;
    };
    const Case cases[] = {
        {{"Way1", "Way2", "Way3", "Way4", "Way5", "Way6"}, {true, true, true, true}},
        {{"Way1", "Way2"}, {true, true, false, false}},
        {{}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        Crossing x([&](WaysControl& j) {
            twoPhases(j);
            // Phase 1 has every bit set and phase 2 none, so the masks exclude no way and the
            // number of labels alone decides which are written.
            j.trafficNumbers = {0xff, 0};
            j.trafficMode = c.labels;
        });
        x.placePlayer(Vec3(0));
        x.gw.step(3);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(x.nodes[k]->trafficNode, c.written[k]) << c.labels.size() << " labels, way " << k + 1;
            // Holds for written and unwritten ways alike: the former are green in phase 1, the
            // latter keep their initial Go.
            EXPECT_EQ(x.nodes[k]->trafficMode, G);
        }
    }
}

TEST(JunctionLights, WithoutTheCycleTheWayPointsKeepGo) {
    // TCActive keeps its default here, so the masks are filled in but not used.
    Crossing x([](WaysControl& j) { j.trafficNumbers = {5, 10}; });
    x.gw.run(20);  // no player needed: nothing runs
    for (Node* n : x.nodes) {
        EXPECT_EQ(n->trafficMode, G);
        EXPECT_FALSE(n->trafficNode);
    }
}

TEST(JunctionLights, MissingWaysAreSkipped) {
    // Only nodes[0] and nodes[1] exist, so the checks read them singly instead of calling
    // states().
    Crossing x(twoPhases, 2);
    x.placePlayer(Vec3(0));
    x.gw.run(1);
    EXPECT_EQ(x.nodes[0]->trafficMode, G);
    EXPECT_EQ(x.nodes[1]->trafficMode, R);
    EXPECT_EQ(x.junction->way(3), nullptr);
    // A number past the fourth way gives null just as an unset way does.
    EXPECT_EQ(x.junction->way(5), nullptr);
    EXPECT_EQ(x.junction->wayMode(4), 1);
}

TEST(JunctionLights, AWayPointWithoutANodeStopsCreationThereAndIsSkippedByTheLights) {
    // Has to exist before the Crossing, because the message is logged while the junction is being
    // created.
    LogCapture log;
    Crossing x([&](WaysControl& j) {
        twoPhases(j);
        j.ways = 4;
        // Replaces the way 2 made by the constructor with an object that has no Node. nodes[1]
        // still points to the old one, which the junction no longer refers to, so it is not
        // checked.
        j.way2 = j.gameObject().scene().createObject("bare");
    });
    EXPECT_EQ(x.nodes[0]->mode, "OnWay");
    EXPECT_EQ(x.nodes[2]->mode, "OneWay");  // creation stopped at way 2
    EXPECT_EQ(log.count("WaysControl"), 1);
    x.placePlayer(Vec3(0));
    x.gw.step();
    EXPECT_EQ(x.nodes[2]->trafficMode, G);
    EXPECT_EQ(x.nodes[3]->trafficMode, R);
    // Start set the timer to 10 and one frame of 1/60 s was taken off, which shows the light step
    // ran on despite the bare way point.
    EXPECT_FLOAT_EQ(x.junction->TrafficTimer, 10 - 1.0f / 60);
}

// A lamp post showing the state of one way point, its lamps all on until it first runs.
struct Lamp {
    TrafficLight* light;
    GameObject *red, *yellow, *green;

    // The way point and lamp references are assigned within the build call, before the light's
    // start runs.
    Lamp(Crossing& x, GameObject& wayPoint) {
        x.gw.scene().build([&] {
            GameObject& post = x.gw.create("LampPost");
            light = &post.addComponent<TrafficLight>();
            red = &x.gw.create("RedLight", &post.transform());
            yellow = &x.gw.create("YellowLight", &post.transform());
            green = &x.gw.create("GreenLight", &post.transform());
            light->currentNode = wayPoint;
            light->redLight = *red;
            light->yellowLight = *yellow;
            light->greenLight = *green;
            return 0;
        });
    }
    std::array<bool, 3> lit() const { return {red->activeSelf(), yellow->activeSelf(), green->activeSelf()}; }
};

TEST(JunctionLights, LampsShowTheirWayPointsState) {
    Crossing x(twoPhases);
    x.placePlayer(Vec3(0));
    Lamp lamp(x, x.nodes[0]->gameObject());
    struct Sample {
        float at;
        std::array<bool, 3> lit;  // red, yellow, green
    };
    // Way 1 is green until 10 s, yellow until 13 s and red while phase 2 is green, so 1, 11 and 14
    // s each fall well inside one colour.
    const Sample samples[] = {{1, {false, false, true}}, {11, {false, true, false}}, {14, {true, false, false}}};
    float now = 0;
    for (const Sample& s : samples) {
        x.gw.run(s.at - now);
        now = s.at;
        EXPECT_EQ(lamp.lit(), s.lit) << "at " << s.at << " s";
    }
}

TEST(JunctionLights, CyclesRunWithin300OfThePlayerAndLampsShowWithin200) {
    struct Case {
        float distance;  // m from the junction and from the lamp's way point
        bool cycleRuns;
        bool lampsLit;
    };
    // One distance for each band: within both limits, between 200 and 300, and beyond both. Way 1
    // lies at the origin with the junction, so one distance serves for both.
    for (const Case c : {Case{150, true, true}, Case{250, true, false}, Case{350, false, false}}) {
        SCOPED_TRACE(c.distance);
        Crossing x(twoPhases);
        x.placePlayer(Vec3(c.distance, 0, 0));
        Lamp lamp(x, x.nodes[0]->gameObject());
        x.gw.step();
        const auto first = x.states();  // start writes the first states wherever the player is
        EXPECT_EQ(first, (std::array<TrafficState, 4>{G, R, G, R}));
        // Ends about 11 s into the cycle, in the yellow between 10 and 13 s, so a running cycle
        // differs from the first states and a lit lamp must be the yellow one.
        x.gw.run(11);
        EXPECT_EQ(x.states() != first, c.cycleRuns);
        // Start leaves the timer at exactly 10, so it still reads 10 only where the cycle has not
        // counted.
        EXPECT_EQ(x.junction->TrafficTimer == 10, !c.cycleRuns);
        EXPECT_EQ(lamp.lit(), (std::array<bool, 3>{false, c.lampsLit, false}));
    }
}

TEST(JunctionLights, ALampWithoutItsWayPointLeavesItsLampsAlone) {
    LogCapture log;
    Crossing x(twoPhases);
    x.placePlayer(Vec3(0));
    Lamp lamp(x, x.nodes[0]->gameObject());
    // Cleared after the build but before the first step, so both the lamp's start and its frame
    // step find no way point.
    lamp.light->currentNode = nullptr;
    x.gw.step(3);
    // The lamps begin switched on, so all three still being on shows that none was written, unlike
    // the out-of-range case, where they are switched off.
    EXPECT_EQ(lamp.lit(), (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(log.count("TrafficLight"), 2);  // its start and its frame step, each logged once
}

}  // namespace
