/*
 * Drains SDL's event queue once a frame and posts the results to engine::Input, converting key
 * codes and coordinates on the way. Focus changes seen in the queue are kept in focused_, and
 * updateCapture combines them with the two mouse-look switches to decide whether the pointer is
 * held. That decision is made at construction, after each drained queue and at destruction.
 */
#include "app/SdlInput.h"

#include <SDL.h>

#include <unordered_map>

namespace {

// The three range tests rely on both SDL and engine::Key numbering letters, digits and F1 to F12
// without gaps: SDLK_c is 2 past SDLK_a and so becomes Key::A + 2. Other keys go through the
// table, and pump() drops those that come back as Unknown.
engine::Key mapKey(SDL_Keycode k) {
    using engine::Key;
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    static const std::unordered_map<SDL_Keycode, Key> table = {
        {SDLK_SPACE, Key::Space},       {SDLK_RETURN, Key::Return},
        {SDLK_TAB, Key::Tab},           {SDLK_BACKSPACE, Key::Backspace}, {SDLK_LSHIFT, Key::LeftShift},
        {SDLK_RSHIFT, Key::RightShift}, {SDLK_LCTRL, Key::LeftCtrl},      {SDLK_RCTRL, Key::RightCtrl},
        {SDLK_LALT, Key::LeftAlt},      {SDLK_RALT, Key::RightAlt},       {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},         {SDLK_LEFT, Key::Left},           {SDLK_RIGHT, Key::Right},
        {SDLK_PAGEUP, Key::PageUp},     {SDLK_PAGEDOWN, Key::PageDown},   {SDLK_HOME, Key::Home},
        {SDLK_END, Key::End},
    };
    auto it = table.find(k);
    return it == table.end() ? Key::Unknown : it->second;
}

}  // namespace

SdlInput::SdlInput(engine::Input& input, void* window, bool mouseLook)
    : input_(input), window_(window), mouseLook_(mouseLook) {
    // SDL sends focus events only on a change, so a window that already has the focus must be
    // asked for its state.
    if (window_ != nullptr)
        focused_ = (SDL_GetWindowFlags(static_cast<SDL_Window*>(window_)) & SDL_WINDOW_INPUT_FOCUS) != 0;
    updateCapture();
}

SdlInput::~SdlInput() {
    // Clearing the focus makes updateCapture want no capture, which releases a held pointer.
    focused_ = false;
    updateCapture();
}

void SdlInput::updateCapture() {
    // input_.mouseLook() is read on each call, so a switch made by the game is picked up at the
    // next pump even when no event arrives.
    const bool wanted = mouseLook_ && focused_ && input_.mouseLook();
    if (wanted == captured_) return;
    // Relative mode hides the pointer and reports motion past the window's edges.
    SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE);
    captured_ = wanted;
}

bool SdlInput::pump() {
    bool open = true;
    SDL_Event e;
    // SDL counts window points from the top; the engine counts pixels from the bottom.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    // With a window 720 points high and a screen of 1440 pixels, sy is 2, and a pointer 100 points
    // from the top lands at 1440 - 200 = 1240. A zero size falls back to a scale of 1 to avoid
    // dividing by zero.
    const float sx = ww > 0 ? float(input_.screenWidth()) / float(ww) : 1.0f;
    const float sy = wh > 0 ? float(input_.screenHeight()) / float(wh) : 1.0f;
    auto toPixels = [&](float x, float y) { return engine::Vec2(x * sx, float(input_.screenHeight()) - y * sy); };
    // A quit request does not stop the loop: the remaining events are still handled.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE) {  // quits the game
                    if (e.type == SDL_KEYDOWN) open = false;
                } else if (e.key.repeat == 0) {
                    // Auto-repeat was filtered out above, so a held key posts one press and one
                    // release.
                    const engine::Key k = mapKey(e.key.keysym.sym);
                    if (k != engine::Key::Unknown) input_.postKey(k, e.type == SDL_KEYDOWN);
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as fingers
                // The vertical motion is negated because SDL counts downwards.
                input_.postMouseMotion({float(e.motion.xrel) * sx, float(-e.motion.yrel) * sy});
                input_.postPointerMove(0, toPixels(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                input_.postPointer(0, toPixels(float(e.button.x), float(e.button.y)), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // Finger ids are large and arbitrary: keep them small and stable while held.
                const int id = 1 + int(uint64_t(e.tfinger.fingerId) % 16);
                // Finger positions arrive as fractions of the window, so they scale straight to
                // pixels without sx and sy. The id above runs from 1 to 16 and never meets pointer
                // 0, the mouse: finger 35 becomes 1 + 3 = 4.
                const engine::Vec2 p(e.tfinger.x * float(input_.screenWidth()), (1 - e.tfinger.y) * float(input_.screenHeight()));
                if (e.type == SDL_FINGERMOTION)
                    input_.postPointerMove(id, p);
                else
                    input_.postPointer(id, p, e.type == SDL_FINGERDOWN);
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
                break;
            default: break;
        }
    }
    // Done after the whole queue, so focus lost and regained within one pump does not toggle the
    // capture.
    updateCapture();
    return open;
}
