#pragma once

#include <cstdint>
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
// Resolve a handle in the live scene of serial `scene` (see Scene::serial); null once that
// scene is gone, whatever scene has taken its place.
GameObject* resolveObject(uint32_t scene, HandleId id);
Component* resolveComponent(uint32_t scene, HandleId id);
Transform* transformOf(GameObject* object);
HandleId idOf(const GameObject& object);
HandleId idOf(const Component& component);
uint32_t sceneOf(const GameObject& object);
uint32_t sceneOf(const Component& component);
GameObject* objectOfTransform(Transform* transform);
}  // namespace detail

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

    T* get() const {
        if (scene_ == 0) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::resolveObject(scene_, id_);
        } else if constexpr (std::is_same_v<T, Transform>) {
            GameObject* o = detail::resolveObject(scene_, id_);
            return o ? detail::transformOf(o) : nullptr;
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
