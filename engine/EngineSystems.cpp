#include "engine/EngineSystems.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

namespace engine {

EngineSystems installEngineSystems(World& world, const EngineSystemsOptions& options) {
    EngineSystems s;
    s.physics = &world.addSystem<PhysicsSystem>();
    s.navigation = &world.addSystem<NavigationSystem>();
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
