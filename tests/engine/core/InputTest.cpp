/*
 * Checks how raw key, mouse and pointer events become axes, buttons and edges, and how a text
 * script produces such events at set times. Events are posted first and take effect at the next
 * sample(dt), which also ends the edges and mouse motion of the frame before. The script tests
 * cover parsing, error messages and loading, then play a script into an Input directly and through
 * a stepped TestWorld.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/InputScript.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

TEST(InputTest, AxesSmoothTowardThePressedValueAndBack) {
    Input in;
    in.postKey(Key::W, true);
    in.sample(0.1f);
    EXPECT_NEAR(in.getAxis("Vertical"), 0.3f, 1e-5);  // sensitivity 3 per second
    EXPECT_EQ(in.getAxisRaw("Vertical"), 1.0f);
    // 0.3 plus 3 per second times 0.3 s would be 1.2, so the axis stops at the pressed value of 1.
    in.sample(0.3f);
    EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    in.postKey(Key::W, false);
    in.sample(0.1f);
    EXPECT_NEAR(in.getAxis("Vertical"), 0.7f, 1e-5);  // gravity 3 per second
    // Reversing snaps through zero first.
    in.postKey(Key::S, true);
    // Without the snap, 0.7 would just fall to 0.4; starting from zero, 0.1 s at 3 per second
    // gives -0.3.
    in.sample(0.1f);
    EXPECT_NEAR(in.getAxis("Vertical"), -0.3f, 1e-5);
}

TEST(InputTest, KeyEdgesLastOneFrame) {
    Input in;
    in.postKey(Key::F, true);
    in.sample(0.016f);
    EXPECT_TRUE(in.getKeyDown(Key::F));
    EXPECT_TRUE(in.getKey(Key::F));
    // Nothing is posted before this sample, so the edge ends while the key stays held.
    in.sample(0.016f);
    EXPECT_FALSE(in.getKeyDown(Key::F));
    EXPECT_TRUE(in.getKey(Key::F));
    in.postKey(Key::F, false);
    in.sample(0.016f);
    EXPECT_TRUE(in.getKeyUp(Key::F));
    EXPECT_FALSE(in.getKey(Key::F));
    // Down and up within one frame still shows the press.
    in.postKey(Key::Space, true);
    in.postKey(Key::Space, false);
    in.sample(0.016f);
    EXPECT_TRUE(in.getButtonDown("Jump"));
}

TEST(InputTest, VirtualAxesAndButtonsComeFromTheRegistry) {
    Input in;
    in.setVirtualAxis("HorizontalJoystick", 0.5f);
    EXPECT_EQ(in.getAxis("HorizontalJoystick"), 0.5f);
    in.setVirtualAxis("Horizontal", -1.0f);  // a non-zero virtual value wins over the keys
    in.postKey(Key::D, true);
    in.sample(1.0f);
    EXPECT_EQ(in.getAxis("Horizontal"), -1.0f);
    in.setVirtualAxis("Horizontal", 0.0f);
    // No sample runs in between: the key value kept building up behind the virtual one and shows
    // as soon as that is zero.
    EXPECT_EQ(in.getAxis("Horizontal"), 1.0f);
    in.setVirtualButton("Jump", true);
    // A virtual button shows its press at once, without a sample; the next sample ends the edge
    // but leaves the button held.
    EXPECT_TRUE(in.getButtonDown("Jump"));
    in.sample(0.01f);
    EXPECT_FALSE(in.getButtonDown("Jump"));
    EXPECT_TRUE(in.getButton("Jump"));
    EXPECT_EQ(in.getAxis("Nothing"), 0.0f);
}

TEST(InputTest, PointerMotionFeedsMouseAxesUnlessCaptured) {
    Input in;
    in.postMouseMotion({20, -10});
    in.sample(0.016f);
    // Motion is scaled by 0.1, so 20 gives 2 and -10 gives -1. It isn't smoothed or carried over:
    // the next sample without motion reads 0.
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), -1.0f);
    in.sample(0.016f);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.0f);
    in.postPointer(1, {100, 100}, true);
    in.sample(0.016f);
    in.postPointerMove(1, {130, 100});
    in.sample(0.016f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 3.0f);  // a touch drag
    in.capturePointer(1, true);
    in.postPointerMove(1, {160, 100});
    in.sample(0.016f);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.0f);  // a control holds that touch
    // The same for the mouse: held by a control, its motion turns no camera.
    in.postPointer(0, {10, 10}, true);
    in.sample(0.016f);
    in.capturePointer(0, true);
    in.postMouseMotion({20, 0});
    in.sample(0.016f);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.0f);
    // Releasing the pointer also ends its capture, as the motion below counts again without a call
    // to capturePointer(0, false).
    in.postPointer(0, {10, 10}, false);
    in.sample(0.016f);
    in.postMouseMotion({20, 0});
    in.sample(0.016f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 2.0f);  // let go, it turns the camera again
}

TEST(InputTest, PointerValuesAreClampedToWhatAPointerCanSend) {
    Input in;
    in.postMouseMotion({3e38f, -3e38f});
    // The sum is limited as well as each post: two clamped values of 65536 still read as 65536 *
    // 0.1 = 6553.6. The NaN adds nothing, so Y keeps the first post's -65536.
    in.postMouseMotion({3e38f, NAN});
    in.postPointer(2, {INFINITY, -1e30f}, true);
    in.sample(0.016f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 6553.6f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), -6553.6f);
    ASSERT_NE(in.pointer(2), nullptr);
    // An infinite coordinate becomes 0 instead of the nearest bound, while a finite one out of
    // range is clamped to it.
    EXPECT_EQ(in.pointer(2)->position, Vec2(0, -65536));
}

TEST(InputTest, ScriptErrorsNameTheLine) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"0 key down W\nx key up W\n", "line 2: expected a time"},
        {"0 key down NotAKey\n", "line 1: unknown key"},
        {"# c\n\n1 jump\n", "line 3: unknown command"},
        {"1 pointer down 0 10\n", "line 1: expected: pointer"},
        {"1 axis Vertical 1 2\n", "line 1: unexpected 2"},
        {"-1 quit\n", "line 1: expected a time"},
        {"0 quit\n3e38 quit\n", "line 2: time 3e+38 s is past the longest run (1000 s)"},
        {"1001 key down W\n", "line 1: time 1001 s is past"},
        {"1 vaxis \"Camera X 0.5\n", "line 1: a name in double quotes has no closing quote"},
        {"1 pointer down 99999999999 1 1\n", "line 1: expected: pointer"},
        // Control bytes are escaped, also C1 controls and broken UTF-8; the rest stays.
        {"1 fly \x1b[2J\xc2\x9b\xff caf\xc3\xa9\n", "(\"1 fly \\x1b[2J\\xc2\\x9b\\xff caf\xc3\xa9\")"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The last argument is the longest run in seconds, which the cases with times 3e38 and
        // 1001 go past.
        EXPECT_FALSE(InputScript::parse(c.text, error, 1000).has_value()) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // A huge line is quoted by its first 80 bytes or so.
    std::string error;
    EXPECT_FALSE(InputScript::parse("1 fly " + std::string(10'000'000, 'x') + "\n", error).has_value());
    EXPECT_LT(error.size(), 200u);
    EXPECT_NE(error.find("xxx...\")"), std::string::npos) << error;
    EXPECT_FALSE(InputScript::load("/nonexistent/input.txt", error).has_value());
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EXPECT_FALSE(InputScript::load("/", error).has_value());
    EXPECT_NE(error.find("it is a folder"), std::string::npos);
}

TEST(InputTest, ScriptNamesInQuotesMayHoldBlanks) {
    std::string error;
    // A # outside quotes starts a comment, but inside them it belongs to the name, as in "Fire
    // #2".
    auto script = InputScript::parse("1 vaxis \"Camera X\" 0.5  # look right\n"
                                     "1 axis \"Vertical\" 1\n"
                                     "2 button down \"Fire #2\"\n",
                                     error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->events().size(), 3u);
    EXPECT_EQ(script->events()[0].name, "Camera X");
    EXPECT_FLOAT_EQ(script->events()[0].a, 0.5f);
    EXPECT_EQ(script->events()[1].name, "Vertical");
    EXPECT_EQ(script->events()[2].name, "Fire #2");
    Input in;
    // An event whose time equals the given time is already due, so the value set at 1 s arrives
    // here.
    script->apply(in, 1.0);
    in.sample(0.016f);
    EXPECT_FLOAT_EQ(in.getAxis("Camera X"), 0.5f);
}

TEST(InputTest, ScriptIsReadFromAPipe) {
    TempDir dir;
    const std::string fifo = (dir.path() / "script").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a process of
    // its own while load() reads here.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The temporary stream is flushed and closed at the end of this statement. That must come
        // before _exit, which skips destructors and also keeps the child from running the test
        // program's exit handlers.
        std::ofstream(fifo) << "0.5 key down W\n2 quit\n";
        _exit(0);
    }
    std::string error;
    auto script = InputScript::load(fifo, error);
    // Reaping the child before the assertions leaves no zombie behind if one of them returns
    // early.
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events().size(), 2u);
}

TEST(InputTest, ScriptedEventsArriveAtTheirTimes) {
    std::string error;
    auto script = InputScript::parse("0.5 key down W\n1.0 key up W\n1.2 ui click GetIn\n2 quit\n", error);
    ASSERT_TRUE(script) << error;
    TestWorld tw;
    tw.world().setInputScript(std::move(*script));
    tw.run(0.45);
    EXPECT_FALSE(tw.input().getKey(Key::W));
    tw.run(0.1);
    EXPECT_TRUE(tw.input().getKey(Key::W));
    tw.run(0.5);
    EXPECT_FALSE(tw.input().getKey(Key::W));
    tw.run(0.2);
    // By now 1.25 s have passed, so the click at 1.2 s has arrived. A single click yields two
    // events, the press and then the release.
    auto ui = tw.input().takeUiButtonEvents();
    ASSERT_EQ(ui.size(), 2u);
    EXPECT_EQ(ui[0].name, "GetIn");
    EXPECT_TRUE(ui[0].pressed);
    EXPECT_FALSE(ui[1].pressed);
    EXPECT_FALSE(tw.world().quitRequested());
    tw.run(1.0);
    EXPECT_TRUE(tw.world().quitRequested());
}

}  // namespace
