#pragma once

// Private to engine/physics: several rays cast at one triangle mesh with one search of its
// tree.

#include <cstddef>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

namespace engine {
class CollisionMesh;
}

namespace engine::physics_detail {

// The rays of one body's wheels all end up near the same few triangles of the ground. The
// library's ray test walks the mesh's tree once a ray; this finds the leaves near all the
// rays at once (and keeps them from one step to the next), then puts each ray to the tests
// the library's walk would make at each of them, in the tree's order. Each ray thus meets
// the same triangles in the same order and gets exactly the hit (fraction, normal,
// triangle) that btCollisionWorld::rayTestSingle would give it alone.
class MeshRayBatch {
public:
    // The leaves of one mesh's tree that meet a box around a body's rays, kept from one
    // cast to the next: the tree is walked again only once the rays leave the box.
    struct Leaf {
        btQuantizedBvhNode node;  // a copy: its bounds and triangle
        btVector3 bounds[2];      // its bounds as the library's walk reads them back
        btVector3 corners[3];     // the triangle as the library's walk reads it
    };
    struct Near {
        std::weak_ptr<const CollisionMesh> mesh;
        bool found = false;
        unsigned short min[3] = {0, 0, 0}, max[3] = {0, 0, 0};  // the box, quantized as the tree is
        std::vector<Leaf> leaves;                                // in the tree's order
    };

    // Whether the object's shape is one this casts at: a triangle mesh with its own
    // compressed tree, unscaled (others go to the library's ray test).
    static bool accepts(const btCollisionObject& o);
    // The entry of `kept` for the mesh, made (in place of the oldest of a few) when there is
    // none.
    static Near& nearOf(std::vector<Near>& kept, const std::shared_ptr<const CollisionMesh>& mesh);
    // Casts rays[0 .. count) at the object, whose shape is `near`'s mesh's, each from what it
    // has already met (its closest hit fraction) on.
    static void cast(const btCollisionObject& o, Near& near, btCollisionWorld::ClosestRayResultCallback* const* rays,
                     size_t count);
};

}  // namespace engine::physics_detail
