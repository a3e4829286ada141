#pragma once

#include <string>
#include <type_traits>

#include "engine/core/Coroutine.h"
#include "engine/core/Events.h"
#include "engine/core/Hook.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class World;
class Time;
class Input;
class Random;
class Collider;   // engine/physics
struct Collision; // engine/physics

// Base of every behaviour. Override only the hooks the component needs: the scene
// notices the overrides when the component is added and calls just those.
//
// Order for a new component: awake (creation), then onEnable when it and its object
// are active, then start before its first frame or physics step. Hooks are public so
// that the override detection can see them; only the engine calls them.
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return *transform_; }
    Scene& scene() const;
    World& world() const;
    const Time& time() const;
    Input& input() const;
    Random& random() const;

    bool enabled() const { return enabled_; }
    // Calls onEnable/onDisable only on a real change (and only while the object is active).
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return live_; }
    bool started() const { return started_; }
    HandleId id() const { return id_; }
    // The class name, for log lines ("VehicleControl").
    const std::string& typeName() const { return *typeName_; }
    uint32_t hookMask() const { return hookMask_; }

    // Runs `routine` up to its first wait now; the scene resumes it from then on. It ends
    // with the object (destroyed or deactivated) or when the component is removed, not
    // when the component is only disabled.
    CoroutineHandle startCoroutine(Coroutine routine);
    void stopCoroutine(CoroutineHandle handle);
    void stopAllCoroutines();

    virtual void awake() {}
    virtual void start() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onCollisionStay(const Collision& /*collision*/) {}
    virtual void onAnimatorMove() {}
    virtual void onAnimatorIK(int /*layer*/) {}
    virtual void onGUI() {}
    virtual void onPointerDown(const PointerEventData& /*event*/) {}
    virtual void onPointerDrag(const PointerEventData& /*event*/) {}
    virtual void onScreenDrag(const DragEventData& /*event*/) {}
    virtual void onScreenDragEnd(const DragEventData& /*event*/) {}
    virtual void onDrawGizmos() {}

private:
    friend class Scene;
    friend class GameObject;
    GameObject* object_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, kept so that reading it costs no call
    const std::string* typeName_ = nullptr;
    uint32_t typeIndex_ = 0;  // of the class it was added as, 1 and up (see detail::newTypeIndex)
    HandleId id_;
    uint32_t hookMask_ = 0;
    bool enabled_ = true;
    bool live_ = false;      // enabled, object active in the scene, awake done, not dying
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool dying_ = false;
};

namespace detail {
// Which hooks class T overrides, found from the types of its member function pointers:
// a hook T does not override still has Component as its class.
template <class T>
constexpr uint32_t hookMaskOf() {
    uint32_t m = 0;
#define ENGINE_HOOK(bit, fn) \
    if constexpr (!std::is_same_v<decltype(&T::fn), decltype(&Component::fn)>) m |= uint32_t(bit);
    ENGINE_HOOK(Hook::Awake, awake)
    ENGINE_HOOK(Hook::Start, start)
    ENGINE_HOOK(Hook::OnEnable, onEnable)
    ENGINE_HOOK(Hook::OnDisable, onDisable)
    ENGINE_HOOK(Hook::OnDestroy, onDestroy)
    ENGINE_HOOK(Hook::Update, update)
    ENGINE_HOOK(Hook::FixedUpdate, fixedUpdate)
    ENGINE_HOOK(Hook::LateUpdate, lateUpdate)
    ENGINE_HOOK(Hook::TriggerEnter, onTriggerEnter)
    ENGINE_HOOK(Hook::TriggerStay, onTriggerStay)
    ENGINE_HOOK(Hook::TriggerExit, onTriggerExit)
    ENGINE_HOOK(Hook::CollisionEnter, onCollisionEnter)
    ENGINE_HOOK(Hook::CollisionStay, onCollisionStay)
    ENGINE_HOOK(Hook::AnimatorMove, onAnimatorMove)
    ENGINE_HOOK(Hook::AnimatorIK, onAnimatorIK)
    ENGINE_HOOK(Hook::Gui, onGUI)
    ENGINE_HOOK(Hook::PointerDown, onPointerDown)
    ENGINE_HOOK(Hook::PointerDrag, onPointerDrag)
    ENGINE_HOOK(Hook::ScreenDrag, onScreenDrag)
    ENGINE_HOOK(Hook::ScreenDragEnd, onScreenDragEnd)
    ENGINE_HOOK(Hook::DrawGizmos, onDrawGizmos)
#undef ENGINE_HOOK
    return m;
}
const std::string* internTypeName(const char* mangled);
// A number for a component class, taken once per class the game adds (1, 2, ...).
uint32_t newTypeIndex();
}  // namespace detail

}  // namespace engine
