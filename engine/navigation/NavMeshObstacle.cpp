/*
 * Enters the obstacle in the world's NavigationSystem when enabled and takes it out when disabled;
 * without a system neither happens.
 */
#include "engine/navigation/NavMeshObstacle.h"

#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavMeshObstacle::onEnable() {
    if (auto* nav = world().system<NavigationSystem>()) nav->addObstacle(*this);
}

void NavMeshObstacle::onDisable() {
    if (auto* nav = world().system<NavigationSystem>()) nav->removeObstacle(*this);
}

}  // namespace engine
