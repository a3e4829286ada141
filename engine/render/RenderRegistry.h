#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Aabb.h"

namespace engine {

class Scene;
class GameObject;
class Mesh;
class MeshRenderer;
class Camera;
class Light;
class ParticleSystem;

// The live render components of one scene (enabled, on active objects), kept by the
// components themselves as they are enabled and disabled, so the render system and the
// visibility pass never search the scene. Renderer bounds are kept in flat arrays,
// refreshed only when a pose or mesh changes. Main thread.
class RenderRegistry {
public:
    // The scene's registry, made on first use; find() does not make one.
    static RenderRegistry& of(const Scene& scene);
    static RenderRegistry* find(const Scene& scene);

    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    // The renderer's mesh was replaced (MeshRenderer::setMesh tells it).
    void meshChanged(MeshRenderer& r);
    void add(Camera& c);
    void remove(Camera& c);
    void add(Light& l);
    void remove(Light& l);
    void add(ParticleSystem& p);
    void remove(ParticleSystem& p);

    // Marks every renderer seen (or not) by the enabled cameras whose culling mask
    // includes its layer. `frame` is the frame count the result belongs to.
    void updateVisibility(uint64_t frame);
    // Whether the last pass was made for `frame`.
    bool visibilityRanFor(uint64_t frame) const { return ran_ && visibilityFrame_ == frame; }
    bool visible(const MeshRenderer& r) const;
    // World bounds as of the last refresh (the pass refreshes them).
    const Aabb& worldBounds(int index) const { return bounds_[size_t(index)]; }
    void refreshBounds();

    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
    // The systems to step this frame: all but those found idle after a step and not
    // woken since (see ParticleSystem::idle).
    const std::vector<ParticleSystem*>& steppedParticleSystems() const { return stepped_; }
    // Drops the systems that are idle after their step.
    void settleParticleSystems();

private:
    friend class ParticleSystem;
    explicit RenderRegistry(const Scene& scene) : scene_(&scene) {}
    void wake(ParticleSystem& p);
    void dropIfEmpty();
    template <class F>
    void eachColumn(F&& f);

    const Scene* scene_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Aabb> bounds_;
    // Centre and extents per axis in flat arrays, so that the frustum test runs over
    // plain floats (the compiler vectorises it).
    std::vector<float> cx_, cy_, cz_, ex_, ey_, ez_;
    std::vector<uint8_t> empty_;   // 1 for a renderer with nothing to see
    std::vector<uint32_t> layerBits_;  // 0 for an empty box, else all ones
    std::vector<uint32_t> inView_;     // scratch: in the current camera's frustum
    std::vector<const GameObject*> objects_;
    std::vector<const Mesh*> meshes_;
    std::vector<uint64_t> poseVersions_;
    std::vector<uint64_t> meshVersions_;
    std::vector<uint32_t> visible_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<ParticleSystem*> particles_;
    std::vector<ParticleSystem*> stepped_;
    uint64_t visibilityFrame_ = 0;
    // What refreshBounds last saw: when no transform, no mesh and no membership changed
    // since, every box is as it was.
    uint64_t seenPoseEpoch_ = 0;
    uint64_t seenMeshEpoch_ = 0;
    bool membershipChanged_ = true;
    bool ran_ = false;
};

}  // namespace engine
