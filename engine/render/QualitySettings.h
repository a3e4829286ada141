#pragma once

namespace engine {

// The engine's quality settings, process-wide; the cameras set them when they come up
// and the render system applies them at the start of each drawn frame. Main thread.
class QualitySettings {
public:
    // Multisample count for the window's frame: 0 (off), 2, 4 or 8; other values are
    // rounded down to one of those (negative: 0).
    static int antiAliasing();
    static void setAntiAliasing(int samples);
    // 0: present at once; 1: wait for one display refresh per frame; 2 and more: more
    // refreshes (taken as 1 where the platform cannot do more). Negative: 0.
    static int vSyncCount();
    static void setVSyncCount(int count);
    // Frames per second the windowed loop aims for when vSyncCount is 0; -1 (or any value
    // below 1): as fast as it can. Headless runs ignore it.
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    // Back to the defaults (0, 1, -1), for tests.
    static void reset();
};

}  // namespace engine
