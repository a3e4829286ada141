/*
 * Steps a scene to show that reading an unset or destroyed Required reference ends only that
 * component's update, logs one message and is tried again next frame.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Target : Component {
    int value = 7;
};

struct User : Component {
    Required<Target> target;
    int attempts = 0, completed = 0, seen = 0;
    void update() override {
        // Counted before the read, so attempts minus completed is the number of aborted calls.
        ++attempts;
        seen = target->value;  // aborts the call while missing
        ++completed;
    }
};

TEST(RequiredTest, MissingReferenceAbortsTheCallLogsOnceAndRetries) {
    Log::resetOnce();
    LogCapture capture;
    TestWorld tw;
    User& u = tw.create("user").addComponent<User>();
    tw.step(3);
    EXPECT_EQ(u.attempts, 3);
    EXPECT_EQ(u.completed, 0);
    EXPECT_EQ(capture.count("Missing reference in User.update"), 1);

    GameObject& t = tw.create("target");
    u.target = t.addComponent<Target>();
    tw.step(2);
    EXPECT_EQ(u.completed, 2);
    EXPECT_EQ(u.seen, 7);

    tw.scene().destroy(t);
    tw.step(2);  // destroyed at the end of the first frame: the second one aborts
    // Two frames completed earlier plus the one before the destroy took effect; the new loss logs
    // nothing more, as resetOnce was not called again.
    EXPECT_EQ(u.completed, 3);
    EXPECT_EQ(capture.count("Missing reference in User.update"), 1);
}

TEST(RequiredTest, OtherComponentsStillRunWhenOneAborts) {
    struct Fine : Component {
        int n = 0;
        void update() override { ++n; }
    };
    TestWorld tw;
    tw.create().addComponent<User>();
    Fine& f = tw.create().addComponent<Fine>();
    tw.step(2);
    EXPECT_EQ(f.n, 2);
}

}  // namespace
