/*
 * Turns input posted at any moment into state that holds still for one frame. Key, pointer and
 * mouse posts wait in one queue until sample() replays them in order, while virtual axes and
 * buttons are written straight into what readers see. Pointers sit in a vector with the mouse in
 * front, and an id index rebuilt by sample() finds the others. UI button events travel apart:
 * posted as pending, passed on by sample(), then taken by the caller.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {
// Indexed by the enum's value, so the order must follow Key exactly. The assert below checks only
// the count: two swapped names would still compile.
constexpr std::string_view kKeyNames[] = {
    "Unknown", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
    "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "Space", "Return", "Escape", "Tab", "Backspace", "LeftShift", "RightShift",
    "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "Up", "Down", "Left", "Right", "PageUp",
    "PageDown", "Home", "End", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12"};
static_assert(std::size(kKeyNames) == size_t(Key::Count));
constexpr float kMouseAxisScale = 0.1f;  // axis units per pixel
// No pointer reaches further than this from the screen's corner, nor moves further in
// one event or one frame: larger or non-finite values (a broken driver, a hostile
// script) are clamped to it, so no reader ever sees them.
constexpr float kPointerLimit = 65536;  // px

// std::clamp lets NaN through, so finiteness is tested first: 70000 becomes 65536, but infinity
// becomes 0.
float clampPointer(float v) { return std::isfinite(v) ? std::clamp(v, -kPointerLimit, kPointerLimit) : 0.0f; }
Vec2 clampPointer(Vec2 v) { return Vec2(clampPointer(v.x), clampPointer(v.y)); }
}  // namespace

// Starts at 1, so "Unknown" ends at Key::Unknown like a name that is not in the table. Case
// matters.
Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < std::size(kKeyNames); ++i)
        if (kKeyNames[i] == name) return Key(i);
    return Key::Unknown;
}

std::string_view keyName(Key key) {
    const int i = int(key);
    return i >= 0 && i < int(Key::Count) ? kKeyNames[i] : "Unknown";
}

Input::Input() {
    // The order is negative, positive, then the alternate pair: A or Left pulls towards -1, D or
    // Right towards 1.
    axes_["Horizontal"] = AxisDef{Key::A, Key::D, Key::Left, Key::Right};
    axes_["Vertical"] = AxisDef{Key::S, Key::W, Key::Down, Key::Up};
    buttonKeys_["Jump"] = Key::Space;
    // The mouse goes in first and sample() does not erase id 0, so front() can stand for it
    // throughout.
    pointers_.push_back(Pointer{0, Vec2(0), Vec2(0), false, false, false, false});
    pointerIndex_[0] = 0;
}

// The sign carries the direction: Key::A (1) is queued as 1 for down and -1 for up. Unknown is
// refused because 0 has no sign.
void Input::postKey(Key key, bool down) {
    if (key == Key::Unknown || key >= Key::Count) return;
    queue_.push_back({Event::Kind::Key, down ? int(key) : -int(key), Vec2(0)});
}

void Input::postPointer(int id, Vec2 position, bool down) {
    queue_.push_back({down ? Event::Kind::PointerDown : Event::Kind::PointerUp, id, clampPointer(position)});
}

void Input::postPointerMove(int id, Vec2 position) {
    queue_.push_back({Event::Kind::PointerMove, id, clampPointer(position)});
}

void Input::postMouseMotion(Vec2 delta) { queue_.push_back({Event::Kind::Motion, 0, clampPointer(delta)}); }

// Bypasses the queue, but readers see the value only after the next sample(). A name that is not
// in axes_ is ignored.
void Input::postAxisHold(std::string_view axis, float raw) {
    auto it = axes_.find(axis);
    if (it != axes_.end()) it->second.held = std::clamp(raw, -1.0f, 1.0f);
}

void Input::postUiButton(std::string_view name, bool pressed) {
    uiPending_.push_back({std::string(name), pressed});
}

void Input::setScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// The order matters: last frame's edges and deltas are cleared, the queue is replayed, and only
// then are axes computed from the final key state. dt affects nothing but axis smoothing.
void Input::sample(float dt) {
    keysDown_.fill(false);
    keysUp_.fill(false);
    for (auto& [name, b] : virtualButtons_) b.down = b.up = false;
    for (Pointer& p : pointers_) {
        p.pressed = p.released = false;
        p.delta = Vec2(0);
    }
    // Touches no longer held go now, a frame after their release was shown. Erasing shifts the
    // rest, so the index must be rebuilt before any lookup.
    std::erase_if(pointers_, [](const Pointer& p) { return p.id != 0 && !p.held; });
    pointerIndex_.clear();
    for (size_t i = 0; i < pointers_.size(); ++i) pointerIndex_[pointers_[i].id] = i;
    Vec2 motion(0);
    // The vector's size before the push is the new pointer's index. The reference lasts only until
    // the next addition, which may move the vector.
    auto pointerFor = [this](int id) -> Pointer& {
        const auto [it, added] = pointerIndex_.try_emplace(id, pointers_.size());
        if (added) pointers_.push_back(Pointer{id, Vec2(0), Vec2(0), false, false, false, false});
        return pointers_[it->second];
    };
    for (const Event& e : queue_) {
        switch (e.kind) {
            case Event::Kind::Key: {
                const int k = std::abs(e.code);
                const bool down = e.code > 0;
                // Edges compare with the state so far, so a repeated down raises no second press.
                // Down and up in one batch set both edges and leave the key not held.
                if (down && !keys_[k]) keysDown_[k] = true;
                if (!down && keys_[k]) keysUp_[k] = true;
                keys_[k] = down;
                break;
            }
            case Event::Kind::PointerDown: {
                Pointer& p = pointerFor(e.code);
                // A press or release shifts position and delta but not motion, so a touch landing
                // elsewhere turns no camera.
                p.delta += e.v - p.position;
                p.position = e.v;
                if (!p.held) p.pressed = true;
                p.held = true;
                break;
            }
            case Event::Kind::PointerUp: {
                Pointer& p = pointerFor(e.code);
                p.delta += e.v - p.position;
                p.position = e.v;
                if (p.held) p.released = true;
                p.held = false;
                break;
            }
            case Event::Kind::PointerMove: {
                Pointer& p = pointerFor(e.code);
                const Vec2 d = e.v - p.position;
                p.delta += d;
                p.position = e.v;
                if (p.id != 0 && p.held && !p.captured) motion += d;
                break;
            }
            case Event::Kind::Motion:
                // The mouse is pointer 0: while a control holds it, it turns no camera.
                if (!pointers_.front().captured) motion += e.v;
                break;
        }
    }
    queue_.clear();
    // Events were clamped singly, but their sum can go past the limit: two motions of 40000 px
    // make 80000, cut to 65536.
    motion = clampPointer(motion);
    // A released touch stays listed for this frame so readers see its release.
    for (Pointer& p : pointers_)
        if (p.released) p.captured = false;
    motion_ = motion;

    for (auto& [name, a] : axes_) {
        float target = 0;
        // A scripted hold beats the keys. Without one, opposite keys cancel (1 - 1 = 0) and the
        // axis falls back at its gravity rate.
        if (a.held != 0) {
            target = a.held;
        } else {
            const bool pos = keys_[int(a.positive)] || keys_[int(a.altPositive)];
            const bool neg = keys_[int(a.negative)] || keys_[int(a.altNegative)];
            target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
        }
        a.raw = target;
        if (target != 0) {
            if (a.snap && a.value * target < 0) a.value = 0;  // reversing starts from zero
            // With sensitivity 3 and dt 0.1, a value of 0.6 and a target of -1 is first reset to
            // 0, then reaches -0.3.
            a.value = math::moveTowards(a.value, target, a.sensitivity * dt);
        } else {
            a.value = math::moveTowards(a.value, 0.0f, a.gravity * dt);
        }
    }
    // Appended, so events nobody has taken yet are kept, in posting order.
    uiEvents_.insert(uiEvents_.end(), uiPending_.begin(), uiPending_.end());
    uiPending_.clear();
}

bool Input::getKey(Key key) const { return key < Key::Count && keys_[int(key)]; }
bool Input::getKeyDown(Key key) const { return key < Key::Count && keysDown_[int(key)]; }
bool Input::getKeyUp(Key key) const { return key < Key::Count && keysUp_[int(key)]; }

// A virtual axis at rest lets mouse and keys through. Mouse axes are not smoothed: 25 px reads as
// 2.5. Unknown names read as 0.
float Input::getAxis(std::string_view name) const {
    auto v = virtualAxes_.find(name);
    if (v != virtualAxes_.end() && v->second != 0) return v->second;
    if (name == "Mouse X") return motion_.x * kMouseAxisScale;
    if (name == "Mouse Y") return motion_.y * kMouseAxisScale;
    auto it = axes_.find(name);
    if (it != axes_.end()) return it->second.value;
    return v != virtualAxes_.end() ? v->second : 0.0f;
}

float Input::getAxisRaw(std::string_view name) const {
    auto v = virtualAxes_.find(name);
    if (v != virtualAxes_.end() && v->second != 0) return v->second;
    if (name == "Mouse X") return motion_.x * kMouseAxisScale;
    if (name == "Mouse Y") return motion_.y * kMouseAxisScale;
    auto it = axes_.find(name);
    return it != axes_.end() ? it->second.raw : 0.0f;
}

bool Input::getButton(std::string_view name) const {
    auto v = virtualButtons_.find(name);
    if (v != virtualButtons_.end() && v->second.held) return true;
    auto k = buttonKeys_.find(name);
    return k != buttonKeys_.end() && getKey(k->second);
}

// Either source can raise the edge, so pressing the key while the virtual button is already held
// counts as a press.
bool Input::getButtonDown(std::string_view name) const {
    auto v = virtualButtons_.find(name);
    if (v != virtualButtons_.end() && v->second.down) return true;
    auto k = buttonKeys_.find(name);
    return k != buttonKeys_.end() && getKeyDown(k->second);
}

bool Input::getButtonUp(std::string_view name) const {
    auto v = virtualButtons_.find(name);
    if (v != virtualButtons_.end() && v->second.up) return true;
    auto k = buttonKeys_.find(name);
    return k != buttonKeys_.end() && getKeyUp(k->second);
}

void Input::setVirtualAxis(std::string_view name, float value) {
    if (!std::isfinite(value)) value = 0;
    auto it = virtualAxes_.find(name);
    if (it == virtualAxes_.end()) {
        virtualAxes_.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

// Edges are raised only on a change and stay set until the next sample() clears them.
void Input::setVirtualButton(std::string_view name, bool held) {
    auto it = virtualButtons_.find(name);
    if (it == virtualButtons_.end()) it = virtualButtons_.emplace(std::string(name), ButtonState{}).first;
    ButtonState& b = it->second;
    if (held && !b.held) b.down = true;
    if (!held && b.held) b.up = true;
    b.held = held;
}

bool Input::hasVirtualAxis(std::string_view name) const { return virtualAxes_.count(name) > 0; }

// The result points into the vector, so it must not be kept across a sample().
const Pointer* Input::pointer(int id) const {
    const auto it = pointerIndex_.find(id);
    return it != pointerIndex_.end() ? &pointers_[it->second] : nullptr;
}

void Input::capturePointer(int id, bool captured) {
    if (const auto it = pointerIndex_.find(id); it != pointerIndex_.end()) pointers_[it->second].captured = captured;
}

Vec2 Input::mousePosition() const { return pointers_.front().position; }

std::vector<UiButtonEvent> Input::takeUiButtonEvents() { return std::exchange(uiEvents_, {}); }

}  // namespace engine
