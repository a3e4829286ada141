/*
 * Gives components their way to the scene, the world's services and the routine runner, and holds
 * the helpers behind hook names, type names and type numbers. Access goes from the component to
 * its object, then to the scene and the world. That link exists only once GameObject::attach has
 * set it.
 */
#include "engine/core/Component.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

// object_ is still null in a component's constructor, so this and the accessors below can be used
// from awake on, not before.
Scene& Component::scene() const { return object_->scene(); }
World& Component::world() const { return object_->scene().world(); }
const Time& Component::time() const { return world().time(); }
Input& Component::input() const { return world().input(); }
Random& Component::random() const { return world().random(); }

// The flag is stored before the scene is told, so that updateLive sees the new value.
void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    scene().updateLive(*this);
}

// A refused start returns the empty handle, and the routine's frame is destroyed with the by-value
// parameter without having run. A disabled component may still start routines, since only dying_
// and the object's active state are tested.
CoroutineHandle Component::startCoroutine(Coroutine routine) {
    if (dying_ || !object_->activeInHierarchy()) return {};
    const Time& t = time();
    // Timed waits are measured on the level's clock, and the frame number keeps a next-frame wait
    // from ending in the frame it began.
    return scene().coroutines().start(*this, std::move(routine), t.timeSinceLevelLoad(), t.frameCount());
}

void Component::stopCoroutine(CoroutineHandle handle) { scene().coroutines().stop(handle); }

void Component::stopAllCoroutines() { scene().coroutines().stopAll(*this); }

// There is no default case, so compilers can warn when a new Hook has no name here. A value
// outside the enum gets "hook", so the result is never null.
const char* hookName(Hook h) {
    switch (h) {
        case Hook::Awake: return "awake";
        case Hook::Start: return "start";
        case Hook::OnEnable: return "onEnable";
        case Hook::OnDisable: return "onDisable";
        case Hook::OnDestroy: return "onDestroy";
        case Hook::Update: return "update";
        case Hook::FixedUpdate: return "fixedUpdate";
        case Hook::LateUpdate: return "lateUpdate";
        case Hook::TriggerEnter: return "onTriggerEnter";
        case Hook::TriggerStay: return "onTriggerStay";
        case Hook::TriggerExit: return "onTriggerExit";
        case Hook::CollisionEnter: return "onCollisionEnter";
        case Hook::CollisionStay: return "onCollisionStay";
        case Hook::AnimatorMove: return "onAnimatorMove";
        case Hook::AnimatorIK: return "onAnimatorIK";
        case Hook::Gui: return "onGUI";
        case Hook::PointerDown: return "onPointerDown";
        case Hook::PointerDrag: return "onPointerDrag";
        case Hook::ScreenDrag: return "onScreenDrag";
        case Hook::ScreenDragEnd: return "onScreenDragEnd";
        case Hook::DrawGizmos: return "onDrawGizmos";
    }
    return "hook";
}

namespace detail {

// Returns a pointer that stays valid for the rest of the run: set nodes do not move when others
// are inserted. Equal names share one string, so classes with the same short name in different
// namespaces cannot be told apart by it.
const std::string* internTypeName(const char* mangled) {
    static std::mutex mutex;
    static std::set<std::string> names;
    int status = 0;
    // The demangler returns malloc memory, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                             std::free);
    std::string name = status == 0 && d ? d.get() : mangled;
    // Log lines read better without namespaces.
    const size_t colon = name.rfind("::");
    // "engine::VehicleControl" becomes "VehicleControl". Template names stay whole, because their
    // last "::" may lie inside the argument list.
    if (colon != std::string::npos && name.find('<') == std::string::npos) name = name.substr(colon + 2);
    std::lock_guard lock(mutex);
    return &*names.insert(std::move(name)).first;
}

// Starts at 1 because GameObject::as takes 0 as "no number" and does not remember its answer for
// it. Atomic, so that two threads cannot draw the same number.
uint32_t newTypeIndex() {
    static std::atomic<uint32_t> last{0};
    return ++last;
}
HandleId idOf(const GameObject& object) { return object.id(); }
HandleId idOf(const Component& component) { return component.id(); }
uint32_t sceneOf(const GameObject& object) { return object.scene().serial(); }
uint32_t sceneOf(const Component& component) { return component.scene().serial(); }
GameObject* objectOfTransform(Transform* transform) { return &transform->gameObject(); }

}  // namespace detail
}  // namespace engine
