#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key : int {
    Unknown = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Return, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    Up, Down, Left, Right, PageUp, PageDown, Home, End,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

// "F", "LeftShift", "PageUp", ...; Key::Unknown for a name it does not know.
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

// One pointer: the mouse is id 0, touches are 1 and up. Pixels, origin bottom-left.
struct Pointer {
    int id = 0;
    Vec2 position{0};
    Vec2 delta{0};           // moved during the last frame
    bool held = false;
    bool pressed = false;    // went down this frame
    bool released = false;   // went up this frame
    bool captured = false;   // taken by an on-screen control: feeds no camera axis
};

struct UiButtonEvent {
    std::string name;
    bool pressed;  // false: released
};

// Keys, named axes and buttons, pointers and the registry of virtual axes and buttons
// that on-screen controls write. Platform events (or a script) are posted at any time
// and take effect when the frame samples them, so every reader in one frame agrees.
//
// "Mouse X" and "Mouse Y" are this frame's pointer motion in pixels times 0.1 (mouse
// motion while no control holds the mouse, and drags of touches no control has captured);
// positive is right and up. Pointer positions and motions are clamped to what a pointer
// can send (65536 px either way, non-finite values read as 0).
class Input {
public:
    Input();

    // Posting (platform layer, scripts, tests).
    void postKey(Key key, bool down);
    void postPointer(int id, Vec2 position, bool down);   // press or release at a position
    void postPointerMove(int id, Vec2 position);
    void postMouseMotion(Vec2 delta);                     // pixels, right and up positive
    // Holds a named axis's raw value as if keys were pressed; 0 lets go of it.
    void postAxisHold(std::string_view axis, float raw);
    void postUiButton(std::string_view name, bool pressed);
    void setScreenSize(int width, int height);

    // Frame sampling (the world calls this once per frame).
    void sample(float unscaledDeltaTime);

    bool getKey(Key key) const;
    bool getKeyDown(Key key) const;
    bool getKeyUp(Key key) const;

    // Smoothed axis ("Horizontal", "Vertical", "Mouse X", "Mouse Y"), or a virtual one that
    // an on-screen control publishes. A virtual axis that is non-zero wins over the keys.
    float getAxis(std::string_view name) const;
    float getAxisRaw(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;

    // The registry of virtual axes and buttons.
    void setVirtualAxis(std::string_view name, float value);
    void setVirtualButton(std::string_view name, bool held);
    bool hasVirtualAxis(std::string_view name) const;

    const std::vector<Pointer>& pointers() const { return pointers_; }
    const Pointer* pointer(int id) const;
    void capturePointer(int id, bool captured);
    Vec2 mousePosition() const;
    // UI button events posted since the last sample, for the widget layer to act on.
    std::vector<UiButtonEvent> takeUiButtonEvents();
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    // Whether the mouse turns the view (the window holds and hides the pointer, the
    // default) or is free to point at the UI (a full-screen panel such as the big map).
    void setMouseLook(bool look) { mouseLook_ = look; }
    bool mouseLook() const { return mouseLook_; }

private:
    struct AxisDef {
        Key negative, positive, altNegative, altPositive;
        float gravity = 3, sensitivity = 3;
        bool snap = true;
        float value = 0;
        float held = 0;  // a scripted hold, 0 when none
        float raw = 0;
    };
    struct ButtonState {
        bool held = false, down = false, up = false;
    };
    struct Event {
        enum class Kind { Key, PointerDown, PointerUp, PointerMove, Motion } kind;
        int code;
        Vec2 v;
    };

    std::vector<Event> queue_;
    std::array<bool, int(Key::Count)> keys_{}, keysDown_{}, keysUp_{};
    std::map<std::string, AxisDef, std::less<>> axes_;
    std::map<std::string, Key, std::less<>> buttonKeys_;
    std::map<std::string, float, std::less<>> virtualAxes_;
    std::map<std::string, ButtonState, std::less<>> virtualButtons_;
    std::vector<Pointer> pointers_;
    std::unordered_map<int, size_t> pointerIndex_;  // pointer id -> place in pointers_ (lookups only)
    std::vector<UiButtonEvent> uiEvents_, uiPending_;
    Vec2 motion_{0}, pendingMotion_{0};
    int screenWidth_ = 1280, screenHeight_ = 720;
    bool mouseLook_ = true;
};

}  // namespace engine
