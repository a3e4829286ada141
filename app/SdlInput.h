#pragma once

#include "engine/core/Input.h"

// Turns the window's events into engine input: keys, mouse motion and buttons (pointer
// 0), touches (pointers 1 and up) and window sizes, all posted to engine::Input, whose
// pixel origin is the bottom-left corner. Call pump() once before each frame.
class SdlInput {
public:
    // `window` is the SDL window (opaque); its point size and pixel size may differ.
    SdlInput(engine::Input& input, void* window) : input_(input), window_(window) {}
    // Handles every pending event; false once the user asked to close the window.
    bool pump();
    // Window size in pixels as last reported (0 before the first resize event).
    int width() const { return width_; }
    int height() const { return height_; }
    bool resized() {
        const bool r = resized_;
        resized_ = false;
        return r;
    }

private:
    engine::Input& input_;
    void* window_;
    int width_ = 0;
    int height_ = 0;
    bool resized_ = false;
};
