#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Scene;
class GameObject;
class Component;
class Transform;

// Generational id of an object or component slot: generation 0 is null. Stored as one
// integer when needed (asInteger()), never looked inside by callers.
struct HandleId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool isNull() const { return generation == 0; }
    uint64_t asInteger() const { return (uint64_t(generation) << 32) | index; }
    friend bool operator==(const HandleId&, const HandleId&) = default;
};

namespace detail {
// One slot of a scene's object or component table: the target while it lives and the
// generation a handle must carry to reach it (a new one once the target is gone). An
// object's slot also holds its transform, for handles to transforms.
struct ObjectSlot {
    std::unique_ptr<GameObject> object;
    Transform* transform = nullptr;
    uint32_t generation = 1;
};
struct ComponentSlot {
    std::unique_ptr<Component> component;
    uint32_t generation = 1;
};

// The slot tables of a live scene, as handles read them. Entry `serial & mask` of the
// directory belongs to the live scene of that serial: a scene takes a serial whose entry
// is free (see Scene), so a handle finds its scene's tables with one read and a compare.
// A free entry has serial 0 and no slots.
struct SceneSlots {
    uint32_t serial = 0;
    uint32_t objectCount = 0;
    uint32_t componentCount = 0;
    const ObjectSlot* objects = nullptr;
    const ComponentSlot* components = nullptr;
};
struct SceneDirectory {
    SceneSlots* entries;
    uint32_t mask;  // entry count - 1, a power of two
};
// Before the first scene: one free entry.
inline SceneSlots noScenes[1];
// Slots that lost their target, in every scene together (see handleReleases).
inline uint64_t releasedSlots = 0;
// Kept by Scene; scenes are made and unloaded, and handles read, on the main thread.
inline SceneDirectory sceneDirectory{noScenes, 0};

inline const SceneSlots& slotsOf(uint32_t scene) {
    return sceneDirectory.entries[scene & sceneDirectory.mask];
}
inline const ObjectSlot* objectSlot(uint32_t scene, HandleId id) {
    const SceneSlots& s = slotsOf(scene);
    if (s.serial != scene || id.index >= s.objectCount) return nullptr;
    const ObjectSlot& slot = s.objects[id.index];
    return slot.generation == id.generation ? &slot : nullptr;
}
inline GameObject* resolveObject(uint32_t scene, HandleId id) {
    const ObjectSlot* slot = objectSlot(scene, id);
    return slot != nullptr ? slot->object.get() : nullptr;
}
inline Transform* resolveTransform(uint32_t scene, HandleId id) {
    const ObjectSlot* slot = objectSlot(scene, id);
    return slot != nullptr ? slot->transform : nullptr;
}
inline Component* resolveComponent(uint32_t scene, HandleId id) {
    const SceneSlots& s = slotsOf(scene);
    if (s.serial != scene || id.index >= s.componentCount) return nullptr;
    const ComponentSlot& slot = s.components[id.index];
    return slot.generation == id.generation ? slot.component.get() : nullptr;
}
HandleId idOf(const GameObject& object);
HandleId idOf(const Component& component);
uint32_t sceneOf(const GameObject& object);
uint32_t sceneOf(const Component& component);
GameObject* objectOfTransform(Transform* transform);
}  // namespace detail

// Goes up whenever an object or component anywhere is destroyed (its slot released): while
// it stays the same, every handle still resolves to what it resolved to before, so code
// whose own handles change only through itself may keep what they resolved to. Main thread.
inline uint64_t handleReleases() { return detail::releasedSlots; }

// A checked reference to an object, its transform or a component: it reads as missing
// (nullptr) once the target is destroyed or its scene unloaded, never dangles. Passed by value.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { assign(target); }
    Ref(T& target) { assign(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    // An unset handle (scene 0) never matches a live scene's entry.
    T* get() const {
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::resolveObject(scene_, id_);
        } else if constexpr (std::is_same_v<T, Transform>) {
            return detail::resolveTransform(scene_, id_);
        } else {
            return static_cast<T*>(detail::resolveComponent(scene_, id_));
        }
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isSet() const { return scene_ != 0; }  // assigned, alive or not
    void reset() { scene_ = 0, id_ = {}; }
    HandleId id() const { return id_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    void assign(T* target) {
        if (target == nullptr) return;
        if constexpr (std::is_same_v<T, Transform>) {
            GameObject* o = detail::objectOfTransform(target);
            scene_ = detail::sceneOf(*o);
            id_ = detail::idOf(*o);
        } else {
            scene_ = detail::sceneOf(*target);
            id_ = detail::idOf(*target);
        }
    }
    uint32_t scene_ = 0;  // serial of the target's scene, 0 when unset
    HandleId id_;
};

// Thrown when a required reference is read while missing. The hook dispatcher catches
// it around each hook call, logs it once per place and calls the hook again next time.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

// A reference the game uses without testing it. Reading it while missing aborts the
// current hook call of its component (see MissingReference).
template <class T>
class Required {
public:
    Required() = default;
    Required(std::nullptr_t) {}
    Required(T* target) : ref_(target) {}
    Required(T& target) : ref_(target) {}
    Required(const Ref<T>& ref) : ref_(ref) {}

    T* operator->() const { return &require(); }
    T& operator*() const { return require(); }
    T& require() const {
        T* p = ref_.get();
        if (p == nullptr) throw MissingReference(ref_.isSet() ? "destroyed" : "unset");
        return *p;
    }
    T* get() const { return ref_.get(); }
    explicit operator bool() const { return ref_.get() != nullptr; }
    const Ref<T>& ref() const { return ref_; }

private:
    Ref<T> ref_;
};

}  // namespace engine
