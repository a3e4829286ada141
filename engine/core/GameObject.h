#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class World;

// A named thing in the scene with a tag, a layer, an active flag, a transform and
// components. Owned by its Scene; hold a Ref<GameObject> to keep track of one.
class GameObject {
public:
    GameObject(Scene& scene, HandleId id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Scene& scene() const { return *scene_; }
    World& world() const;
    HandleId id() const { return id_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    // Goes up whenever any object's layer changes, so that a system filing objects by layer
    // notices without visiting them. Main thread.
    static uint64_t layerEpoch() { return layerEpoch_; }
    // Sets the layer on this object and all its descendants.
    void setLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Enables or disables the object's components (and its children's) on a real change;
    // deactivating ends the routines running on them.
    void setActive(bool active);
    bool isDestroyed() const { return destroyed_; }

    // Adds a component of type T. Outside a build batch its creation step runs now, then
    // onEnable when active; start runs before its first frame or physics step.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        static const std::string* type = detail::internTypeName(typeid(T).name());
        static const uint32_t typeIndex = detail::newTypeIndex();
        attach(std::move(c), detail::hookMaskOf<T>(), type, typeIndex);
        return ref;
    }

    template <class T>
    T* getComponent() const {
        for (Component* c : components_)
            if (!c->dying_)
                if (auto* t = as<T>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (!c->dying_)
                if (auto* t = as<T>(c)) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first; inactive ones only on request.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t != nullptr; t = t->parent())
            if (T* c = t->gameObject().getComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<Component*>& components() const { return components_; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    // `c` as a T, or null. Whether a component class is a T is worked out by a cast the
    // first time (per thread) a component of that class is asked, then remembered.
    template <class T>
    static T* as(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>) {
            thread_local std::vector<uint8_t> known;  // by type index: 0 not asked yet, 1 no, 2 yes
            const uint32_t i = c->typeIndex_;
            if (i < known.size() && known[i] != 0) return known[i] == 2 ? static_cast<T*>(c) : nullptr;
            T* t = dynamic_cast<T*>(c);
            if (i != 0) {
                if (known.size() <= i) known.resize(i + 1);
                known[i] = t != nullptr ? 2 : 1;
            }
            return t;
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (Component* c : components_)
            if (!c->dying_)
                if (auto* t = as<T>(c)) out.push_back(t);
        for (Transform* child : transform_.children())
            child->gameObject().collectInChildren<T>(out, includeInactive);
    }
    void attach(std::unique_ptr<Component> c, uint32_t mask, const std::string* type, uint32_t typeIndex);
    // Recomputes activeInHierarchy for this subtree after a parent or flag change.
    void hierarchyChanged();
    void refreshActive(bool parentActive);

    Scene* scene_;
    HandleId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline uint64_t layerEpoch_ = 1;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    Transform transform_;
    std::vector<Component*> components_;  // owned by the scene's component table
};

}  // namespace engine
