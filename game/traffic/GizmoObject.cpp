/*
 * Draws the optional ray in world coordinates first, then switches to the object's matrix for the
 * shape.
 */
#include "game/traffic/GizmoObject.h"

#include "engine/core/Transform.h"
#include "engine/render/Gizmos.h"

namespace game {

void GizmoObject::onDrawGizmos() {
    using engine::Gizmos;
    Gizmos::setColor(gizmoColor);
    if (drawRay) Gizmos::drawRay(transform().position(), transform().forward() * rayLength);
    // The ray must come before this, or the object's transform would be applied to it twice. The
    // shape sits at the local origin and takes the object's scale: size 2 at scale 3 shows 6
    // units.
    Gizmos::setMatrix(transform().localToWorld());
    switch (gizmoShape) {
        case GizmoShape::Cube:
            if (wireMode)
                Gizmos::drawWireCube(engine::Vec3(0), engine::Vec3(gizmoSize));
            else
                Gizmos::drawCube(engine::Vec3(0), engine::Vec3(gizmoSize));
            break;
        case GizmoShape::Sphere:
            if (wireMode)
                Gizmos::drawWireSphere(engine::Vec3(0), gizmoSize);
            else
                Gizmos::drawSphere(engine::Vec3(0), gizmoSize);
            break;
    }
}

}  // namespace game
