/*
 * Pushes hand-made SDL events into the queue, lets SdlInput pump them, and checks what comes out:
 * whether the run goes on, which keys reach engine::Input, and whether the pointer is captured.
 * Key state is read only after `input.sample`, which follows the pump as it would in a frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/SdlInput.h"
#include "engine/core/Input.h"

namespace {

// The window's events, pushed through SDL's own queue as a window would send them.
class SdlInputTest : public ::testing::Test {
protected:
    // Only the event subsystem is started, so the tests need no window.
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    // Shutting SDL down also empties its queue, so no event is left for the next test.
    void TearDown() override { SDL_Quit(); }

    static void key(SDL_Keycode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        // 1 means queued; 0 would mean that an event filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void focus(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    engine::Input input;
};

TEST_F(SdlInputTest, EscapeQuitsAndOtherKeysReachTheGame) {
    SdlInput events(input, nullptr, true);
    key(SDLK_f, true);
    EXPECT_TRUE(events.pump());
    input.sample(1.0f / 60);
    EXPECT_TRUE(input.getKey(engine::Key::F));
    key(SDLK_ESCAPE, true);
    // A false result ends the run. The check after it shows that Escape is also kept from the
    // game.
    EXPECT_FALSE(events.pump());
    input.sample(1.0f / 60);
    EXPECT_FALSE(input.getKey(engine::Key::Escape));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(events.pump()) << "closing the window";
}

// Mouse look captures the pointer exactly while the window has the focus; the touch
// controls never do, their buttons are pressed with it.
TEST_F(SdlInputTest, MouseLookCapturesThePointerWhileTheWindowHasTheFocus) {
    for (const bool mouseLook : {true, false}) {
        SCOPED_TRACE(mouseLook ? "mouse look" : "touch controls");
        // A new object each round, so the focus of the round before is not carried over.
        SdlInput events(input, nullptr, mouseLook);
        EXPECT_FALSE(events.captured());
        focus(true);
        events.pump();
        EXPECT_TRUE(events.focused());
        EXPECT_EQ(events.captured(), mouseLook);
        focus(false);
        events.pump();
        EXPECT_FALSE(events.focused());
        EXPECT_FALSE(events.captured()) << "released when the window loses the focus";
        focus(true);
        events.pump();
        EXPECT_EQ(events.captured(), mouseLook) << "taken again when it comes back";
    }
}

}  // namespace
