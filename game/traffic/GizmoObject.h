#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

enum class GizmoShape : int32_t { Cube = 0, Sphere = 1 };

// A marker for an object that has no body of its own to show, such as a traffic car's
// probe origin; the driver's probe markers take its colour too. Draws only in the marker
// view.
class GizmoObject : public engine::Component {
public:
    GizmoShape gizmoShape = GizmoShape::Cube;
    engine::Vec4 gizmoColor{1, 1, 1, 1};
    float gizmoSize = 1;    // cube edge or sphere radius, in the object's own frame
    bool wireMode = false;  // the outline instead of a solid shape
    bool drawRay = false;   // also a ray along the object's forward axis
    float rayLength = 2;

    void onDrawGizmos() override;
};

}  // namespace game
