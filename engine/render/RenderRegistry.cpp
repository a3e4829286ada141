#include "engine/render/RenderRegistry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {
std::unordered_map<const Scene*, std::unique_ptr<RenderRegistry>>& registries() {
    static std::unordered_map<const Scene*, std::unique_ptr<RenderRegistry>> map;
    return map;
}

template <class T>
void addUnique(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}
template <class T>
void removeKeepOrder(std::vector<T*>& list, T& item) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it != list.end()) list.erase(it);
}

uint64_t meshKey(const MeshRenderer& r) {
    const Mesh* m = r.mesh().get();
    return m == nullptr ? 0 : (m->serial() << 32) ^ m->version();
}
}  // namespace

RenderRegistry& RenderRegistry::of(const Scene& scene) {
    auto& slot = registries()[&scene];
    if (!slot) slot.reset(new RenderRegistry(scene));
    return *slot;
}

RenderRegistry* RenderRegistry::find(const Scene& scene) {
    auto it = registries().find(&scene);
    return it == registries().end() ? nullptr : it->second.get();
}

void RenderRegistry::dropIfEmpty() {
    // A scene's address may be reused by the next scene: forget an empty registry.
    if (renderers_.empty() && cameras_.empty() && lights_.empty() && particles_.empty())
        registries().erase(scene_);  // destroys this
}

void RenderRegistry::add(MeshRenderer& r) {
    if (r.registryIndex_ >= 0) return;
    r.registryIndex_ = int(renderers_.size());
    renderers_.push_back(&r);
    bounds_.push_back(Aabb{});
    centers_.push_back(Vec3(0));
    extents_.push_back(Vec3(-1));
    objects_.push_back(&r.gameObject());
    poseVersions_.push_back(0);  // forces a refresh
    meshVersions_.push_back(~uint64_t(0));
    visible_.push_back(0);
    lastPlane_.push_back(0);
}

void RenderRegistry::remove(MeshRenderer& r) {
    const int i = r.registryIndex_;
    if (i < 0 || size_t(i) >= renderers_.size() || renderers_[size_t(i)] != &r) return;
    const size_t last = renderers_.size() - 1;
    auto moveLast = [&](auto& v) {
        v[size_t(i)] = v[last];
        v.pop_back();
    };
    moveLast(renderers_);
    moveLast(bounds_);
    moveLast(centers_);
    moveLast(extents_);
    moveLast(objects_);
    moveLast(poseVersions_);
    moveLast(meshVersions_);
    moveLast(visible_);
    moveLast(lastPlane_);
    if (size_t(i) < renderers_.size()) renderers_[size_t(i)]->registryIndex_ = i;
    r.registryIndex_ = -1;
    dropIfEmpty();
}

void RenderRegistry::add(Camera& c) { addUnique(cameras_, c); }
void RenderRegistry::remove(Camera& c) {
    removeKeepOrder(cameras_, c);
    dropIfEmpty();
}
void RenderRegistry::add(Light& l) { addUnique(lights_, l); }
void RenderRegistry::remove(Light& l) {
    removeKeepOrder(lights_, l);
    dropIfEmpty();
}
void RenderRegistry::add(ParticleSystem& p) { addUnique(particles_, p); }
void RenderRegistry::remove(ParticleSystem& p) {
    removeKeepOrder(particles_, p);
    dropIfEmpty();
}

bool RenderRegistry::visible(const MeshRenderer& r) const {
    const int i = r.registryIndex_;
    return i >= 0 && size_t(i) < visible_.size() && renderers_[size_t(i)] == &r && visible_[size_t(i)] != 0;
}

void RenderRegistry::refreshBounds() {
    const size_t n = renderers_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint64_t pose = objects_[i]->transform().poseVersion();
        const uint64_t mesh = meshKey(*renderers_[i]);
        if (pose == poseVersions_[i] && mesh == meshVersions_[i]) continue;
        poseVersions_[i] = pose;
        meshVersions_[i] = mesh;
        bounds_[i] = renderers_[i]->bounds();
        if (bounds_[i].empty()) {
            centers_[i] = Vec3(0);
            extents_[i] = Vec3(-1);  // rejected by every plane
        } else {
            centers_[i] = bounds_[i].center();
            extents_[i] = bounds_[i].extents();
        }
    }
}

void RenderRegistry::updateVisibility(uint64_t frame) {
    refreshBounds();
    const size_t n = renderers_.size();
    std::fill(visible_.begin(), visible_.end(), uint8_t(0));
    for (Camera* cam : cameras_) {
        if (!cam->canProject()) continue;
        const Frustum f = cam->frustum();
        const uint32_t mask = cam->cullingMask();
        Vec4 abs[6];
        for (int p = 0; p < 6; ++p)
            abs[p] = Vec4(std::abs(f.planes[size_t(p)].x), std::abs(f.planes[size_t(p)].y),
                          std::abs(f.planes[size_t(p)].z), 0);
        for (size_t i = 0; i < n; ++i) {
            if (visible_[i]) continue;
            const int layer = objects_[i]->layer();
            if (layer < 0 || layer >= 32 || ((mask >> layer) & 1u) == 0) continue;
            const Vec3 c = centers_[i], e = extents_[i];
            if (e.x < 0) continue;
            // The plane that rejected this box last time is likely to reject it again.
            int first = lastPlane_[i];
            bool outside = false;
            for (int k = 0; k < 6; ++k) {
                const int p = (first + k) % 6;
                const Vec4& pl = f.planes[size_t(p)];
                const float d = pl.x * c.x + pl.y * c.y + pl.z * c.z + pl.w;
                const float r = abs[p].x * e.x + abs[p].y * e.y + abs[p].z * e.z;
                if (d + r < 0) {
                    lastPlane_[i] = uint8_t(p);
                    outside = true;
                    break;
                }
            }
            if (!outside) visible_[i] = 1;
        }
    }
    visibilityFrame_ = frame;
    ran_ = true;
}

}  // namespace engine
