#pragma once

// Private to engine/physics: the contact between a capsule and one triangle of a mesh, as
// the library's mesh collision asks it triangle by triangle (a walker's capsule on the
// street and the pavements).

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

namespace engine::physics_detail {

// The library finds a capsule's contact with a triangle by its general convex search, run
// twice over (an overlap test, then the distance). While the capsule's segment stays clear
// of the triangle the answer is the closest points of the segment and the triangle, which
// this works out directly: the same contact within rounding at a fraction of the cost.
// A segment through or on the triangle (the capsule sunk past its radius) and a triangle
// without area are left to the library's search, which measures the overlap.
class CapsuleTriangleAlgorithm : public btCollisionAlgorithm {
public:
    CapsuleTriangleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btConvexPenetrationDepthSolver& overlap);
    ~CapsuleTriangleAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* capsule, const btCollisionObjectWrapper* triangle,
                          const btDispatcherInfo& info, btManifoldResult* out) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ != nullptr && ownManifold_) manifolds.push_back(manifold_);
    }

    // Made for the capsule first, the triangle second (the order the mesh collision asks in).
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper*,
                                                       const btCollisionObjectWrapper*) override;
        btGjkEpaPenetrationDepthSolver overlap;
    };

    // Registers the algorithm for capsules against triangles with the dispatcher.
    static void install(btCollisionDispatcher& dispatcher, CreateFunc& create);

private:
    btConvexPenetrationDepthSolver& overlap_;
    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
};

}  // namespace engine::physics_detail
