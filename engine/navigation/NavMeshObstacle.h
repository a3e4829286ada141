#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

// A cylinder or box that navigation agents keep out of while the component is enabled.
// A carving obstacle cuts its shape (grown by the agent radius) out of the mesh, so paths
// go round it; it is cut again when it has moved or turned more than the thresholds, so
// carve things that stand still. A non-carving obstacle is avoided by the agents as they
// walk, like another agent that does not give way (for moving things such as the player
// on foot). Changes take effect in the navigation system's next frame step.
class NavMeshObstacle : public Component {
public:
    enum class Shape { Cylinder, Box };

    Shape shape = Shape::Cylinder;
    Vec3 center{0, 1, 0};               // m, object space, middle of the shape
    float radius = 0.5f;                // m, cylinder
    float height = 2;                   // m, cylinder
    Vec3 size{1, 2, 1};                 // m, box edge lengths in object space (scaled by the object)
    bool carving = false;
    float carvingMoveThreshold = 0.1f;  // m, a carved obstacle is cut again after moving this far
    float carvingTurnThreshold = 5;     // degrees, or after turning this far about the up axis

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavigationSystem;
    friend struct NavigationSystem::Impl;
    int slot_ = -1;
};

}  // namespace engine
