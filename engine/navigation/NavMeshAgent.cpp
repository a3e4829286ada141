/*
 * Ties the agent to its world's NavigationSystem while it is enabled and hands destination, reset
 * and warp requests on to that system, which does the work.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavMeshAgent::onEnable() {
    if (auto* nav = world().system<NavigationSystem>()) {
        nav->addAgent(*this);
    } else {
        Log::once("navagent-nosystem", "NavMeshAgent on '" + gameObject().name() +
                                           "': the world has no NavigationSystem, the agent stays still");
    }
}

void NavMeshAgent::onDisable() {
    // Uses the stored pointer rather than asking the world again; when it is null there is nothing
    // to leave.
    if (system_ != nullptr) system_->removeAgent(*this);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
    // The short circuit answers false without a system.
    return system_ != nullptr && system_->setAgentDestination(*this, target);
}

void NavMeshAgent::resetPath() {
    if (system_ != nullptr) system_->resetAgentPath(*this);
}

bool NavMeshAgent::warp(const Vec3& position) {
    return system_ != nullptr && system_->warpAgent(*this, position);
}

}  // namespace engine
