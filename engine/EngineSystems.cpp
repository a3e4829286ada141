#include "engine/EngineSystems.h"

#include <filesystem>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

namespace engine {

EngineSystems installEngineSystems(World& world, const EngineSystemsOptions& options) {
    EngineSystems s;
    s.physics = &world.addSystem<PhysicsSystem>();
    NavigationSettings navigation;
    // The built tiles are kept beside the preferences, so later starts on the same city load them.
    if (!world.options().dataDir.empty())
        navigation.tileCacheFile = (std::filesystem::path(world.options().dataDir) / "navmesh-tiles.bin").string();
    s.navigation = &world.addSystem<NavigationSystem>(navigation);
    s.animation = &world.addSystem<AnimationSystem>(world);
    s.audio = &world.addSystem<AudioSystem>(world, options.audio);
    s.render = &world.addSystem<RenderSystem>(world, options.render);
    s.ui = &world.addSystem<UiSystem>(world, options.ui);
    // Pointer presses on 3D objects go to the collider a ray through the pointer meets.
    PhysicsSystem* physics = s.physics;
    s.ui->setObjectPicker([physics](const Ray& ray, uint32_t layerMask) -> std::optional<PointerHit> {
        const auto hit = physics->raycast(ray.origin, ray.direction, PhysicsSystem::kInfinity,
                                          layerMask & Layers::defaultRaycastMask());
        if (!hit || hit->gameObject == nullptr) return std::nullopt;
        return PointerHit{hit->gameObject, hit->point};
    });
    s.http = &world.addSystem<Http>(options.http);
    return s;
}

}  // namespace engine
