#pragma once

#include <memory>
#include <string>

namespace engine::gl {

// A current GL 3.3 core context: either an SDL window's, or an EGL context with no
// surface at all (drawing goes to framebuffers only). Private to engine/render.
class GlContext {
public:
    enum class Kind { Window, Offscreen };

    // nullptr (and `error` says why) when the platform cannot give one.
    static std::unique_ptr<GlContext> createWindow(const std::string& title, int width, int height,
                                                   bool resizable, std::string& error);
    static std::unique_ptr<GlContext> createOffscreen(std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    Kind kind() const { return kind_; }
    void makeCurrent();
    // Ends a frame: presents it in a window; offscreen waits until it is drawn.
    void swap();
    // Presents after `interval` display refreshes (0: at once); windows only.
    void setSwapInterval(int interval);
    void setCursorVisible(bool visible);
    // Drawable size of the window in pixels (false offscreen).
    bool drawableSize(int& width, int& height) const;
    void* nativeWindow() const { return window_; }
    void* nativeContext() const { return context_; }

private:
    GlContext() = default;
    Kind kind_ = Kind::Offscreen;
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext or EGLContext
    void* display_ = nullptr;  // EGLDisplay
    int swapInterval_ = -1;
    int cursorVisible_ = -1;
    bool ownsSdlVideo_ = false;
};

}  // namespace engine::gl
