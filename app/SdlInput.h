#pragma once

#include "engine/core/Input.h"

// Turns the window's events into engine input: keys, mouse motion and buttons (pointer
// 0) and touches (pointers 1 and up), all posted to engine::Input, whose pixel origin is
// the bottom-left corner. Call pump() once before each frame.
//
// With mouse look on (the keyboard-and-mouse controls), the pointer is captured and hidden
// while the window has the input focus, so that turning never stops at the window's edge;
// it is released when the window loses the focus and taken again when it comes back.
class SdlInput {
public:
    // `window` is the SDL window (opaque, may be null); its point size and pixel size may differ.
    SdlInput(engine::Input& input, void* window, bool mouseLook);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Handles every pending event; false once the user asked to quit (Esc, or closing the window).
    bool pump();
    bool focused() const { return focused_; }
    // The pointer is captured for mouse look now.
    bool captured() const { return captured_; }

private:
    void updateCapture();

    engine::Input& input_;
    void* window_;
    bool mouseLook_;
    bool focused_ = false;
    bool captured_ = false;
};
