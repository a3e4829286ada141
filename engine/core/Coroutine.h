#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// What a suspended routine is waiting for.
struct CoroutineWait {
    enum class Kind { NextFrame, Seconds, FixedStep, Condition, Child };
    Kind kind = Kind::NextFrame;
    double seconds = 0;                 // Seconds: game-time duration
    std::function<bool()> condition;    // Condition: resume once it returns true
};

// A resumable routine run by the scene for a component: write a member function that
// returns Coroutine and uses co_await on the waits below (or on another Coroutine, which
// runs to its end first). Start it with Component::startCoroutine.
class Coroutine {
public:
    struct promise_type {
        CoroutineWait wait;
        std::coroutine_handle<promise_type> child;  // set while awaiting a sub-routine
        std::exception_ptr error;

        Coroutine get_return_object() {
            return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : handle_(h) {}
    Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    ~Coroutine() { reset(); }

    Handle release() { return std::exchange(handle_, nullptr); }
    bool valid() const { return static_cast<bool>(handle_); }

    // co_await on a Coroutine runs it as a sub-routine.
    bool await_ready() const noexcept { return !handle_; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> parent) {
        parent.promise().wait.kind = CoroutineWait::Kind::Child;
        parent.promise().child = release();
    }
    void await_resume() const noexcept {}

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    CoroutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume in the next frame, after its frame hooks.
inline detail::WaitAwaiter nextFrame() { return {{CoroutineWait::Kind::NextFrame, 0, {}}}; }
// Resume once `seconds` of game time have passed (checked every frame after the frame hooks).
inline detail::WaitAwaiter waitForSeconds(double seconds) {
    return {{CoroutineWait::Kind::Seconds, seconds, {}}};
}
// Resume right after the next physics step.
inline detail::WaitAwaiter waitForFixedStep() { return {{CoroutineWait::Kind::FixedStep, 0, {}}}; }
// Resume in the first frame in which `condition` returns true.
inline detail::WaitAwaiter waitUntil(std::function<bool()> condition) {
    return {{CoroutineWait::Kind::Condition, 0, std::move(condition)}};
}
inline detail::WaitAwaiter waitWhile(std::function<bool()> condition) {
    return waitUntil([c = std::move(condition)] { return !c(); });
}
// Resume once a pending request (anything with `bool done() const`) has finished.
template <class Pending>
detail::WaitAwaiter waitFor(const Pending& pending) {
    return waitUntil([&pending] { return pending.done(); });
}

// Names a running routine so that it can be stopped. 0 is none.
struct CoroutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine
