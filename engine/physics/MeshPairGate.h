#pragma once

// Private to engine/physics: the narrowphase's look at a body beside a mesh it cannot touch.

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

class MeshTree;

// A body's box in the broadphase overlaps the box of every city ground mesh around it (the
// streets' next to a walker on the pavement, the grass beyond), and the library's mesh
// collision then searches the mesh's tree every step to find no triangle near. The gate
// looks first: a pair of a body and a triangle mesh that holds no contact, where the mesh's
// box query gives no triangle for the body's box in the broadphase, is left as it is for
// the step. The library would have found nothing there: its own search is for a box inside
// that one (each of the body's shapes, without the contact margin the broadphase adds), and
// an empty pair has no contact to refresh. A mesh without its tree (MeshTree) is left to
// the library.
class MeshPairGate {
public:
    // Puts the gate before the library's near callback.
    static void install(btCollisionDispatcher& dispatcher);
    // The near callback: the library's, unless the pair is a quiet body beside a mesh.
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    // Whether the library's box query of the mesh (its tree at `frame`) gives any triangle
    // for the world box min..max, taken into the mesh's space.
    static bool anyTriangleNear(const MeshTree& tree, const btTransform& frame, const btVector3& min,
                                const btVector3& max);
};

}  // namespace engine::physics_detail
