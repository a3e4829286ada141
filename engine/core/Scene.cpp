/*
 * Takes the objects and components of a level from creation to release, in slots that are reused
 * under a new generation number. A component goes from registerComponent through tryAwake and
 * updateLive, which queues its start; flushStarts then enters it in the per-hook lists. Scheduled
 * destruction only queues an id, which runDestruction carries out later. Hooks may create or
 * destroy things while they run, so the queues hold ids that are resolved again before use, and
 * list entries are blanked first and removed when no walk is going on.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

Scene::Scene(World& world, std::string name)
    : world_(&world),
      name_(std::move(name)),
      serial_(claimSerial()),
      // Outside the marker view nothing calls the editor-marker hook: it is not listed.
      listedHooks_(world.options().markers ? ~0u : ~uint32_t(Hook::DrawGizmos)) {}

Scene::~Scene() {
    tearingDown_ = true;
    coroutines_.clear();
    // Roots first; each takes its subtree with it. Handles still resolve meanwhile, for
    // the components' destroy steps.
    for (GameObject* root : rootObjects())
        if (resolve(root->id())) destroyObjectNow(*root);
    // Given up last, because the destroy steps above still resolve handles through this entry.
    // Blank, it reads as free to claimSerial.
    detail::SceneDirectory& d = detail::sceneDirectory;
    d.entries[serial_ & d.mask] = {};
    ++detail::releasedSlots;
    --liveScenes_;
}

uint32_t Scene::claimSerial() {
    detail::SceneDirectory& d = detail::sceneDirectory;
    // Keeps the directory at most half full, so that the search below must meet a free entry. With
    // 8 entries four scenes fit; a fifth gives 2 * 5 = 10 > 8 and doubles the directory to 16.
    if (2 * (liveScenes_ + 1) > d.mask + 1) growDirectory();
    uint32_t serial = lastSerial_;
    do {
        // Serial 0 marks a free entry, so it is skipped when the count wraps.
        if (++serial == 0) ++serial;
    } while (d.entries[serial & d.mask].serial != 0);
    lastSerial_ = serial;
    ++liveScenes_;
    d.entries[serial & d.mask].serial = serial;
    return serial;
}

void Scene::growDirectory() {
    detail::SceneDirectory& d = detail::sceneDirectory;
    const uint32_t size = std::max(8u, 2 * (d.mask + 1));
    // Serials apart under the old mask stay apart under the wider one.
    auto* entries = new detail::SceneSlots[size];
    for (uint32_t i = 0; i <= d.mask; ++i)
        if (d.entries[i].serial != 0) entries[d.entries[i].serial & (size - 1)] = d.entries[i];
    // The last directory stays for the life of the process: a handle may be read while
    // the process ends.
    if (d.entries != detail::noScenes) delete[] d.entries;
    d = {entries, size - 1};
}

// The raw pointers stored here go stale when either vector reallocates, so this must follow each
// emplace_back on objects_ or components_. Reusing a freed slot moves nothing and needs no call.
void Scene::publishSlots() const {
    detail::SceneDirectory& d = detail::sceneDirectory;
    detail::SceneSlots& e = d.entries[serial_ & d.mask];
    e.objectCount = static_cast<uint32_t>(objects_.size());
    e.objects = objects_.data();
    e.componentCount = static_cast<uint32_t>(components_.size());
    e.components = components_.data();
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    uint32_t index;
    if (!freeObjects_.empty()) {
        index = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.emplace_back();
        publishSlots();
    }
    ObjectSlot& slot = objects_[index];
    slot.object = std::make_unique<GameObject>(*this, HandleId{index, slot.generation}, std::move(name));
    ++liveObjects_;
    GameObject& o = *slot.object;
    slot.transform = &o.transform();
    if (parent != nullptr) o.transform().setParent(parent, false);
    return o;
}

Scene::BuildScope::BuildScope(Scene& scene) : scene_(scene) { ++scene_.buildDepth_; }

Scene::BuildScope::~BuildScope() {
    if (--scene_.buildDepth_ > 0) return;
    // Creation steps may add components of their own; those run in the same pass.
    for (size_t i = 0; i < scene_.pendingAwake_.size(); ++i) {
        // Walked by index because the list can grow, and resolved again because an earlier awake
        // may have destroyed this component. An awake that opens its own build scope walks the
        // list from the start and clears it; tryAwake skips those already awoken, and this loop
        // then ends.
        if (Component* c = scene_.resolveComponent(scene_.pendingAwake_[i])) scene_.tryAwake(*c);
    }
    scene_.pendingAwake_.clear();
}

GameObject& Scene::instantiate(const Template& tpl, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    BuildScope scope(*this);
    GameObject& root = tpl.build(*this);
    // The parent must be set first, since the world pose below is turned into local values using
    // the current parent.
    if (parent != nullptr) root.transform().setParent(parent, false);
    root.transform().setPositionAndRotation(position, rotation);
    return root;
}

HandleId Scene::registerComponent(std::unique_ptr<Component> c) {
    uint32_t index;
    if (!freeComponents_.empty()) {
        index = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        index = static_cast<uint32_t>(components_.size());
        components_.emplace_back();
        publishSlots();
    }
    ComponentSlot& slot = components_[index];
    const HandleId id{index, slot.generation};
    c->id_ = id;
    slot.component = std::move(c);
    ++liveComponents_;
    return id;
}

void Scene::componentAdded(Component& c) {
    if (buildDepth_ > 0) {
        pendingAwake_.push_back(c.id_);
    } else {
        tryAwake(c);
    }
}

void Scene::tryAwake(Component& c) {
    if (c.awoken_ || c.dying_ || !c.object_->activeInHierarchy()) return;
    // Set before the hook, so that a nested call cannot run awake twice. The id is copied because
    // awake may destroy c; the lookup below then fails and c is not touched again.
    c.awoken_ = true;
    const HandleId id = c.id_;
    if (hasHook(c.hookMask_, Hook::Awake)) invoke(c, Hook::Awake, [](Component& x) { x.awake(); });
    if (resolveComponent(id) == &c) updateLive(c);
}

// Acts only when the combined state changes, so it can be called after touching any one part of
// it. The destroy paths set dying_ first, which makes a live component run its onDisable here; one
// that never woke gets none.
void Scene::updateLive(Component& c) {
    const bool live = c.awoken_ && c.enabled_ && !c.dying_ && c.object_->activeInHierarchy();
    if (live == c.live_) return;
    c.live_ = live;
    if (live) {
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(c.id_);
        }
        if (hasHook(c.hookMask_, Hook::OnEnable))
            invoke(c, Hook::OnEnable, [](Component& x) { x.onEnable(); });
    } else if (hasHook(c.hookMask_, Hook::OnDisable)) {
        invoke(c, Hook::OnDisable, [](Component& x) { x.onDisable(); });
    }
}

void Scene::flushStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = resolveComponent(pendingStart_[i]);
        if (c == nullptr) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->live_) continue;  // a disabled one is queued again when enabled
        c->started_ = true;
        // Listed before start runs: if start destroys the component, unlist sees started_ and
        // blanks the entries again. Bit h of the mask stands for hook h, so hook 3 is tested with
        // 8.
        for (int h = 0; h < kHookCount; ++h)
            if (c->hookMask_ & listedHooks_ & (1u << h)) lists_[h].push_back(c);
        if (hasHook(c->hookMask_, Hook::Start))
            invoke(*c, Hook::Start, [](Component& x) { x.start(); });
    }
    pendingStart_.clear();
}

// The object stays live until runDestruction takes its id, and asking twice destroys it once,
// since the second id no longer resolves. A delay of 1.5 at level time 12 falls due at 13.5; zero
// and negative delays join the next run.
void Scene::destroy(GameObject& object, float delay) {
    if (object.destroyed_) return;
    if (delay > 0) {
        timedDestroy_.push_back({object.id(), world_->time().timeSinceLevelLoad() + delay});
    } else {
        pendingDestroy_.push_back(object.id());
    }
}

void Scene::destroy(Component& component) {
    if (component.dying_) return;
    component.dying_ = true;
    updateLive(component);
    pendingComponentDestroy_.push_back(component.id_);
}

void Scene::destroyImmediate(GameObject& object) {
    if (object.destroyed_) return;
    destroyObjectNow(object);
}

void Scene::runDestruction(double now) {
    if (!timedDestroy_.empty()) {
        for (auto it = timedDestroy_.begin(); it != timedDestroy_.end();) {
            if (it->when <= now) {
                pendingDestroy_.push_back(it->object);
                it = timedDestroy_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // onDestroy handlers may schedule more; keep going until nothing is left.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        // Moved out of the member first, since handlers may push to it while this batch is walked.
        // An id that was queued twice, or whose object went with its parent, no longer resolves
        // and is skipped.
        auto objects = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (HandleId id : objects)
            if (GameObject* o = resolve(id)) destroyObjectNow(*o);
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (HandleId id : comps)
            if (Component* c = resolveComponent(id)) destroyComponentNow(*c);
    }
    compactLists();
}

void Scene::destroyObjectNow(GameObject& object) {
    object.destroyed_ = true;
    // Children go first, so that a parent's onDestroy never sees half-freed children.
    while (!object.transform_.children().empty()) {
        // The loop ends because each child detaches itself from this transform late in its own
        // destruction.
        Transform* child = object.transform_.children().back();
        destroyObjectNow(child->gameObject());
    }
    coroutines_.stopAllOf(object);
    // All components are switched off before the first onDestroy runs, and none is freed until the
    // last has run, so the handlers can still reach their siblings.
    for (Component* c : object.components_) {
        c->dying_ = true;
        updateLive(*c);
    }
    for (Component* c : object.components_)
        if (c->awoken_ && hasHook(c->hookMask_, Hook::OnDestroy))
            invoke(*c, Hook::OnDestroy, [](Component& x) { x.onDestroy(); });
    const auto comps = object.components_;
    for (Component* c : comps) {
        unlist(*c);
        ComponentSlot& slot = components_[c->id_.index];
        // Raised before the component is freed, so that old handles already miss while its
        // destructor runs. The value 0 is skipped when the count wraps.
        if (++slot.generation == 0) slot.generation = 1;
        ++detail::releasedSlots;
        freeComponents_.push_back(c->id_.index);
        --liveComponents_;
        slot.component.reset();
    }
    object.components_.clear();
    object.transform_.detachFromParent();
    const HandleId id = object.id();
    ObjectSlot& slot = objects_[id.index];
    if (++slot.generation == 0) slot.generation = 1;
    ++detail::releasedSlots;
    freeObjects_.push_back(id.index);
    --liveObjects_;
    slot.transform = nullptr;
    slot.object.reset();
}

void Scene::destroyComponentNow(Component& c) {
    c.dying_ = true;
    updateLive(c);
    coroutines_.stopAll(c);
    if (c.awoken_ && hasHook(c.hookMask_, Hook::OnDestroy))
        invoke(c, Hook::OnDestroy, [](Component& x) { x.onDestroy(); });
    unlist(c);
    auto& comps = c.object_->components_;
    comps.erase(std::remove(comps.begin(), comps.end(), &c), comps.end());
    ComponentSlot& slot = components_[c.id_.index];
    if (++slot.generation == 0) slot.generation = 1;
    ++detail::releasedSlots;
    freeComponents_.push_back(c.id_.index);
    --liveComponents_;
    slot.component.reset();
}

// Blanks entries instead of erasing them, because a broadcast may be walking the list by index and
// would pass over a component if later ones moved down. One that never started is in no list.
void Scene::unlist(Component& c) {
    if (!c.started_) return;
    for (int h = 0; h < kHookCount; ++h) {
        if (!(c.hookMask_ & listedHooks_ & (1u << h))) continue;
        auto& list = lists_[h];
        auto it = std::find(list.begin(), list.end(), &c);
        if (it != list.end()) *it = nullptr;
        listsDirty_ = true;
    }
}

void Scene::compactLists() {
    // A broadcast fixes its count before it walks: with 5 entries, erasing one midway would make
    // it read list[4] past the end. The blanks then stay until a later runDestruction.
    if (!listsDirty_ || dispatchDepth_ > 0) return;
    for (auto& list : lists_) std::erase(list, nullptr);
    listsDirty_ = false;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& slot : objects_)
        if (slot.object && slot.object->transform().parent() == nullptr) out.push_back(slot.object.get());
    return out;
}

// Returns the first match in slot order, which need not be the oldest object, because freed slots
// are reused. Objects queued for destruction still match; those already being destroyed do not.
GameObject* Scene::find(std::string_view name) const {
    for (const auto& slot : objects_)
        if (slot.object && !slot.object->destroyed_ && slot.object->activeInHierarchy() &&
            slot.object->name() == name)
            return slot.object.get();
    return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (const auto& slot : objects_)
        if (slot.object && !slot.object->destroyed_ && slot.object->activeInHierarchy() &&
            slot.object->tag() == tag)
            return slot.object.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& slot : objects_)
        if (slot.object && !slot.object->destroyed_ && slot.object->activeInHierarchy() &&
            slot.object->tag() == tag)
            out.push_back(slot.object.get());
    return out;
}

void Scene::reportMissing(Component& c, Hook hook, const char* what) {
    const std::string site = c.typeName() + "." + hookName(hook);
    Log::once("missing:" + site, "Missing reference in " + site + " (" + what +
                                     "); the step is skipped and tried again next time");
}

void Scene::reportFailure(Component& c, Hook hook, const char* what) {
    const std::string site = c.typeName() + "." + hookName(hook);
    Log::once("failure:" + site, "Error in " + site + ": " + what, Log::Level::Error);
}

uint64_t Scene::stateHash() const {
    // Each byte goes in by xor and multiply, so order counts: the same objects in other slots give
    // another hash. Floats are taken bit for bit, so even 0.0 and -0.0 differ.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const auto& slot : objects_) {
        if (!slot.object) continue;
        const GameObject& o = *slot.object;
        mix(o.name().data(), o.name().size());
        const bool active = o.activeSelf();
        mix(&active, sizeof active);
        const Vec3 p = o.transform().position();
        const Quat r = o.transform().rotation();
        mix(&p, sizeof p);
        mix(&r, sizeof r);
    }
    return h;
}

}  // namespace engine
