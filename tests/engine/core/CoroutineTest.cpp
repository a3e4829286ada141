/*
 * Checks when coroutines started on a component resume and what ends them. The routines append
 * marks or set a flag, the tests advance a TestWorld frame by frame, and the latest marks together
 * with the scene's coroutine count show how far a routine got. A routine runs up to its first wait
 * inside startCoroutine; after that it moves on as the world steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Sequencer : Component {
    std::vector<std::string> marks;
    bool go = false;
    int fixedSeen = 0;
    void fixedUpdate() override { ++fixedSeen; }

    Coroutine waits() {
        marks.push_back("begin");
        co_await nextFrame();
        marks.push_back("frame");
        co_await waitForSeconds(0.5);
        // Adding 0.5 before the cast rounds to the nearest hundredth: 0.517 s gives 52.2 and so
        // "seconds:52". The test compares just the prefix, so it doesn't depend on the exact
        // frame.
        marks.push_back("seconds:" + std::to_string(int(time().timeSinceLevelLoad() * 100 + 0.5)));
        co_await waitUntil([this] { return go; });
        marks.push_back("condition");
        co_await waitForFixedStep();
        marks.push_back("fixed:" + std::to_string(fixedSeen));
        co_await child();
        marks.push_back("after-child");
    }
    Coroutine child() {
        marks.push_back("child");
        co_await nextFrame();
        marks.push_back("child-end");
    }
    Coroutine forever() {
        for (;;) {
            marks.push_back("tick");
            co_await nextFrame();
        }
    }
};

TEST(CoroutineTest, WaitsResumeInTheirOwnPhase) {
    TestWorld tw;
    Sequencer& s = tw.create().addComponent<Sequencer>();
    s.startCoroutine(s.waits());
    EXPECT_EQ(s.marks, (std::vector<std::string>{"begin"}));  // ran up to its first wait
    tw.step();
    EXPECT_EQ(s.marks.back(), "frame");
    // 0.45 s falls short of the 0.5 s wait; the next 0.1 s makes 0.55 s and passes it.
    tw.run(0.45);
    EXPECT_EQ(s.marks.back(), "frame");
    tw.run(0.1);
    EXPECT_EQ(s.marks.back().rfind("seconds:", 0), 0u);
    tw.step(3);
    EXPECT_EQ(s.marks.back().rfind("seconds:", 0), 0u);
    s.go = true;
    tw.step();
    EXPECT_EQ(s.marks.back(), "condition");
    // Read before the step, because the routine resumes after that step's fixedUpdate has raised
    // the counter.
    const int fixedBefore = s.fixedSeen;
    tw.step(1, 0.02f);
    EXPECT_EQ(s.marks[s.marks.size() - 2], "fixed:" + std::to_string(fixedBefore + 1));
    EXPECT_EQ(s.marks.back(), "child");  // the sub-routine starts at once
    // One frame finishes both routines: the child's end resumes the parent within the same step.
    tw.step();
    EXPECT_EQ(s.marks[s.marks.size() - 2], "child-end");
    EXPECT_EQ(s.marks.back(), "after-child");
    EXPECT_EQ(tw.scene().coroutines().count(), 0u);
}

TEST(CoroutineTest, EndWithTheirObjectButNotWithADisabledComponent) {
    struct Case {
        const char* name;
        int action;  // 0 disable component, 1 deactivate object, 2 destroy object
        bool keepsRunning;
    };
    for (const Case c : {Case{"disable", 0, true}, Case{"deactivate", 1, false}, Case{"destroy", 2, false}}) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        GameObject& o = tw.create();
        Sequencer& s = o.addComponent<Sequencer>();
        s.startCoroutine(s.forever());
        tw.step(2);
        const size_t before = s.marks.size();
        if (c.action == 0) s.setEnabled(false);
        if (c.action == 1) o.setActive(false);
        if (c.action == 2) tw.scene().destroy(o);
        tw.step(3);
        EXPECT_EQ(tw.scene().coroutines().count() == 1, c.keepsRunning);
        // Destroying the object takes s with it, so its marks can't be read and the coroutine
        // count has to do. In the other cases three frames add more than one tick if the routine
        // lives.
        if (c.action != 2) {
            EXPECT_EQ(s.marks.size() > before + 1, c.keepsRunning);
        }
        if (c.action == 1) {
            o.setActive(true);  // reactivating does not bring an ended routine back
            tw.step();
            EXPECT_EQ(tw.scene().coroutines().count(), 0u);
        }
    }
}

TEST(CoroutineTest, WaitsForAPendingRequest) {
    struct Request {
        bool finished = false;
        bool done() const { return finished; }
    };
    struct Fetcher : Component {
        Request request;
        bool got = false;
        Coroutine fetch() {
            // The wait must see a change made to request later; as a member, request lives as long
            // as the component.
            co_await waitFor(request);
            got = true;
        }
    };
    TestWorld tw;
    Fetcher& f = tw.create().addComponent<Fetcher>();
    f.startCoroutine(f.fetch());
    tw.step(5);
    EXPECT_FALSE(f.got);
    f.request.finished = true;
    tw.step();
    EXPECT_TRUE(f.got);
}

TEST(CoroutineTest, ManyRunAtOnceAndCanBeStopped) {
    TestWorld tw;
    Sequencer& s = tw.create().addComponent<Sequencer>();
    CoroutineHandle a = s.startCoroutine(s.forever());
    s.startCoroutine(s.forever());
    tw.step();
    EXPECT_EQ(tw.scene().coroutines().count(), 2u);
    s.stopCoroutine(a);
    EXPECT_EQ(tw.scene().coroutines().count(), 1u);
    s.stopAllCoroutines();
    EXPECT_EQ(tw.scene().coroutines().count(), 0u);
}

TEST(CoroutineTest, MissingReferenceEndsTheRoutineWithAMessage) {
    struct Needy : Component {
        Required<GameObject> thing;
        Coroutine run() {
            // Waiting first moves the use of the unset reference out of startCoroutine and into a
            // later step, where the failure ends the routine and is logged.
            co_await nextFrame();
            thing->setName("x");
        }
    };
    Log::resetOnce();
    LogCapture capture;
    TestWorld tw;
    Needy& n = tw.create().addComponent<Needy>();
    n.startCoroutine(n.run());
    tw.step(2);
    EXPECT_EQ(tw.scene().coroutines().count(), 0u);
    EXPECT_TRUE(capture.contains("Missing reference in a routine of Needy"));
}

}  // namespace
