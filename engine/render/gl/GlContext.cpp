/*
 * Opens a GL 3.3 core context, in an SDL window or through EGL without a surface, and makes it
 * current before handing it over. Both factories put what they have acquired into a GlContext, so
 * that a later failure returns nullptr and the destructor releases it. The other methods branch on
 * the kind: the window path goes through SDL, while the offscreen path uses EGL or does nothing.
 */
#include "engine/render/gl/GlContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace engine::gl {

std::unique_ptr<GlContext> GlContext::createWindow(const std::string& title, int width, int height,
                                                   bool resizable, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    // Made directly after the video system starts, so that each later return gives that start back
    // through the destructor.
    std::unique_ptr<GlContext> c(new GlContext());
    c->kind_ = Kind::Window;
    c->ownsSdlVideo_ = true;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // drawing goes to our own framebuffer
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
    if (window == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor quits the video system
    }
    // Stored before the context is tried: if that fails, the destructor finds the window and
    // destroys it.
    c->window_ = window;
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (ctx == nullptr) {
        error = std::string("cannot create a GL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    c->context_ = ctx;
    c->makeCurrent();
    return c;
}

std::unique_ptr<GlContext> GlContext::createOffscreen(std::string& error) {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    // The extension belongs to EGL itself, not to a display, so it is asked for with
    // EGL_NO_DISPLAY. If it is missing, or gives no display, the default display is tried.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        error = "no EGL display for offscreen drawing";
        return nullptr;
    }
    // EGL starts with OpenGL ES as its current API; without this call eglCreateContext would not
    // make a desktop GL context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot serve desktop GL";
        return nullptr;
    }
    // Surfaceless displays have no window configurations, the default that is asked for.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // A successful call may still match nothing, so the count is tested as well as the result.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        error = "no EGL configuration for desktop GL";
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error = "cannot create an EGL GL 3.3 core context";
        return nullptr;
    }
    // The object owns ctx from here on, so a failure to make it current still destroys it.
    std::unique_ptr<GlContext> c(new GlContext());
    c->kind_ = Kind::Offscreen;
    c->display_ = dpy;
    c->context_ = ctx;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        error = "EGL cannot make a context current without a surface";
        return nullptr;
    }
    return c;
}

// Releases in the reverse order of creation: context, window, then the video system. Offscreen,
// the context is first detached from the thread, because EGL puts off destroying one that is still
// current.
GlContext::~GlContext() {
    if (kind_ == Kind::Window) {
        if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
        if (ownsSdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else if (display_ != nullptr) {
        // The display is shared by every context of the process: it is not terminated.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_) eglDestroyContext(display_, static_cast<EGLContext>(context_));
    }
}

void GlContext::makeCurrent() {
    if (kind_ == Kind::Window)
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
    else
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
}

void GlContext::swap() {
    if (kind_ == Kind::Window) {
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
        return;
    }
    // With no surface no swap waits for the frame: the driver would keep queueing frames,
    // and the memory of every buffer and texture they use, as fast as they are drawn
    // (megabytes a frame). Waiting for each frame here keeps the memory flat, as a swap does.
    glFinish();
}

void GlContext::setSwapInterval(int interval) {
    // The stored interval starts at -1, so a first call with 0 or 1 reaches SDL; repeating a value
    // costs nothing.
    if (kind_ != Kind::Window || interval == swapInterval_) return;
    swapInterval_ = interval;
    SDL_GL_SetSwapInterval(interval > 0 ? 1 : 0);
}

void GlContext::setCursorVisible(bool visible) {
    // Starts at -1, which equals neither 0 nor 1, so the first call takes effect whichever way it
    // goes.
    if (kind_ != Kind::Window || int(visible) == cursorVisible_) return;
    cursorVisible_ = int(visible);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// Pixels can outnumber the window's own units on high-density displays. A window with a zero side
// gives false too, though width and height have been written by then.
bool GlContext::drawableSize(int& width, int& height) const {
    if (kind_ != Kind::Window) return false;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
    return width > 0 && height > 0;
}

}  // namespace engine::gl
