#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/CoroutineRunner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hook.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Template.h"

namespace engine {

class World;

// Owns every object and component of a loaded level, runs their lifecycle and keeps
// the per-hook lists that a frame walks. Handles into it read as missing once their
// target is destroyed, and all of them once the scene itself is: a handle names its
// scene by a serial that no later scene of the process takes.
class Scene {
public:
    Scene(World& world, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    // Unique among all scenes this process makes, never 0. Handles reach the scene's
    // slots through it until the end of its teardown (see detail::SceneDirectory).
    uint32_t serial() const { return serial_; }

    GameObject& createObject(std::string name = "GameObject", Transform* parent = nullptr);

    // Within a build scope, creation steps wait until the scope closes, so that a whole
    // tree (and the values set on its components) is complete before any of them runs.
    class BuildScope {
    public:
        explicit BuildScope(Scene& scene);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Scene& scene_;
    };
    template <class F>
    decltype(auto) build(F&& f) {
        BuildScope scope(*this);
        return f();
    }

    // Builds the template's tree, places its root at the world pose (under `parent` when
    // given) and runs the creation steps of its components before returning.
    GameObject& instantiate(const Template& tpl, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);

    // Destroys at the end of the frame, or once `delay` seconds of game time have passed.
    void destroy(GameObject& object, float delay = 0);
    void destroy(Component& component);
    // Destroys now; safe inside a hook (the dispatcher skips what is gone).
    void destroyImmediate(GameObject& object);

    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // The live components that are a T, in slot order; the class is asked first (from what
    // is remembered of the component's class, see GameObject::as), so that the objects of
    // the others are not visited.
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const auto& slot : components_)
            if (Component* c = slot.component.get(); c != nullptr && !c->dying_)
                if (T* t = GameObject::as<T>(c); t != nullptr && (includeInactive || c->object_->activeInHierarchy()))
                    return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& slot : components_)
            if (Component* c = slot.component.get(); c != nullptr && !c->dying_)
                if (T* t = GameObject::as<T>(c); t != nullptr && (includeInactive || c->object_->activeInHierarchy()))
                    out.push_back(t);
        return out;
    }
    std::vector<GameObject*> rootObjects() const;
    size_t objectCount() const { return liveObjects_; }
    size_t componentCount() const { return liveComponents_; }

    GameObject* resolve(HandleId id) const {
        return id.index < objects_.size() && objects_[id.index].generation == id.generation
                   ? objects_[id.index].object.get()
                   : nullptr;
    }
    Component* resolveComponent(HandleId id) const {
        return id.index < components_.size() && components_[id.index].generation == id.generation
                   ? components_[id.index].component.get()
                   : nullptr;
    }

    // Calls `call(component)` for every live component that overrides `hook`, in the order
    // they started. Components started during the walk wait for the next one.
    template <class F>
    void broadcast(Hook hook, F&& call) {
        auto& list = lists_[hookIndex(hook)];
        ++dispatchDepth_;
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = list[i];
            if (c != nullptr && c->live_) invoke(*c, hook, call);
        }
        --dispatchDepth_;
    }
    // Calls `call(component)` for the live components of one object that override `hook`
    // (triggers, collisions, animator passes, pointer events).
    template <class F>
    void send(GameObject& object, Hook hook, F&& call) {
        ++dispatchDepth_;
        // Copy: a handler may add or remove components of this object.
        const std::vector<Component*> list = object.components_;
        const HandleId objectId = object.id();
        for (Component* c : list) {
            if (resolve(objectId) == nullptr) break;
            if (c->live_ && hasHook(c->hookMask_, hook) && resolveComponent(c->id_) == c)
                invoke(*c, hook, call);
        }
        --dispatchDepth_;
    }
    // Runs one hook call; a missing required reference aborts only this call, logged once
    // per component type and hook.
    template <class F>
    void invoke(Component& c, Hook hook, F&& call) {
        try {
            call(c);
        } catch (const MissingReference& e) {
            reportMissing(c, hook, e.what());
        } catch (const std::exception& e) {
            reportFailure(c, hook, e.what());
        }
    }

    // Runs the start step of every component that is due one (the frame loop calls this).
    void flushStarts();
    // Destroys what was scheduled; `now` is level time for delayed destruction.
    void runDestruction(double now);
    CoroutineRunner& coroutines() { return coroutines_; }

    // Hash of every object's name, flags and world pose, for determinism checks.
    uint64_t stateHash() const;

private:
    friend class GameObject;
    friend class Component;
    using ObjectSlot = detail::ObjectSlot;
    using ComponentSlot = detail::ComponentSlot;
    struct Timed {
        HandleId object;
        double when;
    };

    HandleId registerComponent(std::unique_ptr<Component> c);
    void componentAdded(Component& c);
    void tryAwake(Component& c);
    void updateLive(Component& c);
    void destroyObjectNow(GameObject& object);
    void destroyComponentNow(Component& c);
    void unlist(Component& c);
    void compactLists();
    void reportMissing(Component& c, Hook hook, const char* what);
    void reportFailure(Component& c, Hook hook, const char* what);

    // Takes the next serial whose directory entry is free, growing the directory first
    // when half of it is taken.
    static uint32_t claimSerial();
    static void growDirectory();
    // Tells handles where the slot tables are now (after they grew).
    void publishSlots() const;

    static inline uint32_t liveScenes_ = 0;
    static inline uint32_t lastSerial_ = 0;

    World* world_;
    std::string name_;
    uint32_t serial_;
    std::vector<ObjectSlot> objects_;
    std::vector<uint32_t> freeObjects_;
    std::vector<ComponentSlot> components_;
    std::vector<uint32_t> freeComponents_;
    std::array<std::vector<Component*>, kHookCount> lists_;
    uint32_t listedHooks_;  // the hooks whose lists are kept
    std::vector<HandleId> pendingAwake_;
    std::vector<HandleId> pendingStart_;
    std::vector<HandleId> pendingDestroy_;
    std::vector<HandleId> pendingComponentDestroy_;
    std::vector<Timed> timedDestroy_;
    CoroutineRunner coroutines_;
    size_t liveObjects_ = 0;
    size_t liveComponents_ = 0;
    int buildDepth_ = 0;
    int dispatchDepth_ = 0;
    bool listsDirty_ = false;
    bool tearingDown_ = false;
};

}  // namespace engine
