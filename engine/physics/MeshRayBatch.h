#pragma once

// Private to engine/physics: several rays cast at one triangle mesh with one search of its
// tree.

#include <cstddef>

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// The rays of one body's wheels all end up near the same few triangles of the ground. The
// library's ray test walks the mesh's tree once a ray; this walks it once for the bounds of
// all the rays, then puts each ray to the same tests the library's walk would at each leaf
// found, in the tree's order. Each ray thus meets the same triangles in the same order and
// gets exactly the hit (fraction, normal, triangle) that btCollisionWorld::rayTestSingle
// would give it alone.
class MeshRayBatch {
public:
    // Whether the object's shape is one this casts at: a triangle mesh with its own
    // compressed tree, unscaled (others go to the library's ray test).
    static bool accepts(const btCollisionObject& mesh);
    // Casts rays[0 .. count) at the mesh, each from what it has already met (its closest
    // hit fraction) on.
    static void cast(const btCollisionObject& mesh, btCollisionWorld::ClosestRayResultCallback* const* rays,
                     size_t count);
};

}  // namespace engine::physics_detail
