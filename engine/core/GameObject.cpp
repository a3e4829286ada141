/*
 * Carries out changes to a game object's layer, components and active state. A change of the
 * active flag or the parent leads to hierarchyChanged, which reads the parent's state, and then to
 * refreshActive, which updates this object and walks down the subtree. Along the way routines are
 * ended and the scene brings each component up to date.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, HandleId id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

World& GameObject::world() const { return scene_->world(); }

// Layers are held to 0..31, so 40 becomes 31. The epoch rises only on a real change, which spares
// its readers needless work.
void GameObject::setLayer(int layer) {
    const int clamped = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (clamped == layer_) return;
    layer_ = clamped;
    ++layerEpoch_;
}

void GameObject::setLayerRecursively(int layer) {
    setLayer(layer);
    for (Transform* c : transform_.children()) c->gameObject().setLayerRecursively(layer);
}

// The order matters: the fields are set before the scene sees the component, because its hooks
// reach the scene through them. It is also listed before componentAdded, so that getComponent
// finds it from within those hooks. The scene takes ownership; ref stays valid because only the
// pointer moves.
void GameObject::attach(std::unique_ptr<Component> c, uint32_t mask, const std::string* type, uint32_t typeIndex) {
    Component& ref = *c;
    ref.object_ = this;
    ref.transform_ = &transform_;
    ref.hookMask_ = mask;
    ref.typeName_ = type;
    ref.typeIndex_ = typeIndex;
    scene_->registerComponent(std::move(c));
    components_.push_back(&ref);
    scene_->componentAdded(ref);
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_ || destroyed_) return;
    activeSelf_ = active;
    hierarchyChanged();
}

void GameObject::hierarchyChanged() {
    const Transform* p = transform_.parent();
    refreshActive(p == nullptr || p->gameObject().activeInHierarchy());
}

void GameObject::refreshActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive;
    // The subtree can be skipped, since children depend on this object only through the value that
    // did not change.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // The flag is already false, so onDisable handlers cannot start new routines on this object.
    if (!now) scene_->coroutines().stopAllOf(*this);
    // Handlers may add or remove components, or destroy this object or its children at
    // once: walk by handles, which read as missing once their target is gone.
    Scene& scene = *scene_;
    // Copied to locals because members must not be read once a handler has destroyed this object.
    const HandleId self = id_;
    std::vector<HandleId> comps;
    comps.reserve(components_.size());
    for (Component* c : components_) comps.push_back(c->id_);
    for (HandleId id : comps) {
        Component* c = scene.resolveComponent(id);
        if (c == nullptr) continue;
        // A component that was added while the object was inactive gets its awake on the first
        // activation.
        if (now && !c->awoken_) {
            scene.tryAwake(*c);
        } else {
            scene.updateLive(*c);
        }
        if (scene.resolve(self) == nullptr) return;
    }
    // Collected only after the component handlers have run, so that children they added or removed
    // are taken into account.
    std::vector<HandleId> children;
    for (Transform* child : transform_.children()) children.push_back(child->gameObject().id());
    for (HandleId id : children)
        if (GameObject* child = scene.resolve(id)) child->refreshActive(now);
}

}  // namespace engine
