/*
 * Maps each scene to a registry of its live render components and works out which mesh renderers
 * its cameras see. Renderers sit in parallel arrays that share one index, also stored in the
 * renderer, so adding and removing must touch every array together. A visibility pass refreshes
 * the boxes whose pose or mesh version moved, tests them against each camera's frustum and merges
 * the results into one flag per renderer. Particle systems have a second list, holding those that
 * still need stepping.
 */
#include "engine/render/RenderRegistry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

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
// Erases in place instead of swapping with the last item, so the remaining components keep the
// order in which they were added.
template <class T>
void removeKeepOrder(std::vector<T*>& list, T& item) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it != list.end()) list.erase(it);
}

// Stored as the last seen version to force a mismatch in refreshBounds, even for a null mesh,
// whose version counts as 0.
constexpr uint64_t kUnseen = ~uint64_t(0);

// One camera's six frustum planes split by component: n is the normal, a its absolute value per
// axis, w the offset.
struct Planes {
    float nx[6], ny[6], nz[6], ax[6], ay[6], az[6], w[6];
};

// Marks (1) the boxes in front of all six planes whose layer bit is in `mask`, others 0. All lanes are
// 32 bits wide and there is no early exit, so the loop vectorises; it is built for wide
// vector units too, chosen when the processor has them.
[[gnu::target_clones("avx2", "default")]] void cullBoxes(const Planes& pl, uint32_t mask, size_t n,
                                                           const float* __restrict cx, const float* __restrict cy,
                                                           const float* __restrict cz, const float* __restrict ex,
                                                           const float* __restrict ey, const float* __restrict ez,
                                                           const uint32_t* __restrict bits,
                                                           uint32_t* __restrict vis) {
    for (size_t i = 0; i < n; ++i) {
        // Signed distance of the box corner farthest along the normal. With normal (1, 0, 0), w 0
        // and centre x -3, an extent of 2 gives -1 (outside) and an extent of 4 gives 1 (kept).
        // The smallest result over the six planes decides.
        float nearest = pl.nx[0] * cx[i] + pl.ny[0] * cy[i] + pl.nz[0] * cz[i] + pl.w[0] + pl.ax[0] * ex[i] +
                        pl.ay[0] * ey[i] + pl.az[0] * ez[i];
        for (int p = 1; p < 6; ++p)
            nearest = std::min(nearest, pl.nx[p] * cx[i] + pl.ny[p] * cy[i] + pl.nz[p] * cz[i] + pl.w[p] +
                                            pl.ax[p] * ex[i] + pl.ay[p] * ey[i] + pl.az[p] * ez[i]);
        vis[i] = uint32_t(nearest >= 0) & uint32_t((bits[i] & mask) != 0);
    }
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

// May destroy this object, so the remove functions call it as their last step and touch no member
// afterwards.
void RenderRegistry::dropIfEmpty() {
    // A scene's address may be reused by the next scene: forget an empty registry.
    if (renderers_.empty() && cameras_.empty() && lights_.empty() && particles_.empty())
        registries().erase(scene_);  // destroys this
}

// Applies f to each per-renderer array except renderers_, which add and remove handle themselves.
// A new per-renderer array must be listed here, or its rows fall out of step with the rest.
template <class F>
void RenderRegistry::eachColumn(F&& f) {
    f(bounds_);
    f(cx_);
    f(cy_);
    f(cz_);
    f(ex_);
    f(ey_);
    f(ez_);
    f(empty_);
    f(layerBits_);
    f(inView_);
    f(objects_);
    f(meshes_);
    f(poseVersions_);
    f(meshVersions_);
    f(visible_);
}

void RenderRegistry::add(MeshRenderer& r) {
    if (r.registryIndex_ >= 0) return;
    r.registryIndex_ = int(renderers_.size());
    renderers_.push_back(&r);
    // New rows are value-initialised, so layerBits_ and visible_ start at 0 and the renderer
    // counts as unseen until a pass has refreshed its box.
    eachColumn([](auto& v) { v.emplace_back(); });
    objects_.back() = &r.gameObject();
    meshes_.back() = r.mesh().get();
    poseVersions_.back() = kUnseen;  // forces a refresh
    meshVersions_.back() = kUnseen;
    empty_.back() = 1;
    membershipChanged_ = true;
}

void RenderRegistry::meshChanged(MeshRenderer& r) {
    const int i = r.registryIndex_;
    // The row must point back at r: the index alone could belong to a row of another scene's
    // registry.
    if (i < 0 || size_t(i) >= renderers_.size() || renderers_[size_t(i)] != &r) return;
    meshes_[size_t(i)] = r.mesh().get();
    meshVersions_[size_t(i)] = kUnseen;
    membershipChanged_ = true;
}

void RenderRegistry::remove(MeshRenderer& r) {
    const int i = r.registryIndex_;
    if (i < 0 || size_t(i) >= renderers_.size() || renderers_[size_t(i)] != &r) return;
    const size_t last = renderers_.size() - 1;
    // Fills the gap with the last row, so removal costs the same at any position but changes the
    // order. Removing B from A B C D leaves A D C, and D's index goes from 3 to 1.
    auto moveLast = [&](auto& v) {
        v[size_t(i)] = v[last];
        v.pop_back();
    };
    moveLast(renderers_);
    eachColumn(moveLast);
    // If r was the last row, nothing moved and no index needs correcting.
    if (size_t(i) < renderers_.size()) renderers_[size_t(i)]->registryIndex_ = i;
    r.registryIndex_ = -1;
    membershipChanged_ = true;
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
void RenderRegistry::add(ParticleSystem& p) {
    addUnique(particles_, p);
    // A newly enabled system joins the step list even if it is idle; settleParticleSystems takes
    // it off again after the step.
    wake(p);
}
void RenderRegistry::remove(ParticleSystem& p) {
    removeKeepOrder(particles_, p);
    if (p.stepped_) removeKeepOrder(stepped_, p);
    p.stepped_ = false;
    dropIfEmpty();
}

void RenderRegistry::wake(ParticleSystem& p) {
    // The flag mirrors membership of stepped_, so repeated wakes add no duplicates and need no
    // search.
    if (p.stepped_) return;
    p.stepped_ = true;
    stepped_.push_back(&p);
}

void RenderRegistry::settleParticleSystems() {
    std::erase_if(stepped_, [](ParticleSystem* p) {
        if (!p->idle()) return false;
        p->stepped_ = false;
        return true;
    });
}

bool RenderRegistry::visible(const MeshRenderer& r) const {
    const int i = r.registryIndex_;
    return i >= 0 && size_t(i) < visible_.size() && renderers_[size_t(i)] == &r && visible_[size_t(i)] != 0;
}

void RenderRegistry::refreshBounds() {
    if (!membershipChanged_ && seenPoseEpoch_ == Transform::poseEpoch() && seenMeshEpoch_ == Mesh::epoch()) return;
    membershipChanged_ = false;
    seenPoseEpoch_ = Transform::poseEpoch();
    seenMeshEpoch_ = Mesh::epoch();
    const size_t n = renderers_.size();
    for (size_t i = 0; i < n; ++i) {
        // Objects live apart on the heap: fetch ahead so that the pose checks stream.
        if (i + 24 < n) __builtin_prefetch(&objects_[i + 24]->transform());
        const uint64_t pose = objects_[i]->transform().poseVersion();
        const uint64_t mesh = meshes_[i] ? meshes_[i]->version() : 0;
        // The epochs only tell that something changed somewhere; the versions pick out the rows
        // whose box must be recomputed.
        if (pose == poseVersions_[i] && mesh == meshVersions_[i]) continue;
        poseVersions_[i] = pose;
        meshVersions_[i] = mesh;
        bounds_[i] = renderers_[i]->bounds();
        const Vec3 c = bounds_[i].center(), e = bounds_[i].extents();
        cx_[i] = c.x, cy_[i] = c.y, cz_[i] = c.z;
        ex_[i] = e.x, ey_[i] = e.y, ez_[i] = e.z;
        empty_[i] = bounds_[i].empty();
        // Only the empty flag lives here; the layer is read when a box is in view.
        layerBits_[i] = empty_[i] ? 0u : ~0u;
    }
}

void RenderRegistry::updateVisibility(uint64_t frame) {
    refreshBounds();
    const size_t n = renderers_.size();
    // Cleared once, before the camera loop, so that the flags add up over all cameras.
    std::fill(visible_.begin(), visible_.end(), 0u);
    for (Camera* cam : cameras_) {
        if (!cam->canProject()) continue;
        const Frustum f = cam->frustum();
        // Outside when wholly behind any plane: centre distance plus the box's reach
        // along the normal is negative.
        Planes pl;
        for (int p = 0; p < 6; ++p) {
            const Vec4& v = f.planes[size_t(p)];
            pl.nx[p] = v.x, pl.ny[p] = v.y, pl.nz[p] = v.z, pl.w[p] = v.w;
            pl.ax[p] = std::abs(v.x), pl.ay[p] = std::abs(v.y), pl.az[p] = std::abs(v.z);
        }
        cullBoxes(pl, ~0u, n, cx_.data(), cy_.data(), cz_.data(), ex_.data(), ey_.data(), ez_.data(),
                  layerBits_.data(), inView_.data());
        // The layer may change without a move, so it is read now, for boxes in view only.
        const uint32_t mask = cam->cullingMask();
        for (size_t i = 0; i < n; ++i) {
            // A box that an earlier camera marked stays visible, so it needs no second layer
            // check.
            if (!inView_[i] || visible_[i]) continue;
            const int layer = objects_[i]->layer();
            // Layer 3 with mask 8 gives (8 >> 3) & 1 = 1. The range test comes first because
            // shifting a 32-bit value by 32 or more, or by a negative count, is undefined.
            visible_[i] = layer >= 0 && layer < 32 && ((mask >> layer) & 1u);
        }
    }
    visibilityFrame_ = frame;
    ran_ = true;
}

}  // namespace engine
