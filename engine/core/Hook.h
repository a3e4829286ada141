#pragma once

#include <cstdint>

namespace engine {

// The points at which the engine calls a component. A component is entered in the
// scene's list for a hook only when its class overrides that hook.
enum class Hook : uint32_t {
    Awake = 1u << 0,            // creation
    Start = 1u << 1,            // before the first frame or physics step
    OnEnable = 1u << 2,
    OnDisable = 1u << 3,
    OnDestroy = 1u << 4,
    Update = 1u << 5,           // every frame
    FixedUpdate = 1u << 6,      // every physics step
    LateUpdate = 1u << 7,       // after every frame
    TriggerEnter = 1u << 8,
    TriggerStay = 1u << 9,
    TriggerExit = 1u << 10,
    CollisionEnter = 1u << 11,
    CollisionStay = 1u << 12,
    AnimatorMove = 1u << 13,    // root-motion pass
    AnimatorIK = 1u << 14,      // inverse-kinematics pass
    Gui = 1u << 15,             // immediate-mode GUI pass
    PointerDown = 1u << 16,     // pointer pressed on this object
    PointerDrag = 1u << 17,     // pointer dragged over this object
    ScreenDrag = 1u << 18,      // a screen drag moved
    ScreenDragEnd = 1u << 19,   // a screen drag ended
    DrawGizmos = 1u << 20,      // editor markers (debug view only)
};

inline constexpr int kHookCount = 21;

constexpr uint32_t operator|(Hook a, Hook b) { return uint32_t(a) | uint32_t(b); }
constexpr uint32_t operator|(uint32_t a, Hook b) { return a | uint32_t(b); }
constexpr bool hasHook(uint32_t mask, Hook h) { return (mask & uint32_t(h)) != 0; }
constexpr int hookIndex(Hook h) {
    int i = 0;
    for (uint32_t v = uint32_t(h); v > 1; v >>= 1) ++i;
    return i;
}
const char* hookName(Hook h);

}  // namespace engine
