/*
 * Filters broadphase pairs before Bullet's narrowphase. A pair of a rigid body and a mesh with a
 * MeshTree is dropped for the step when it has no contact points and the tree gives no triangle
 * for the body's box. Other pairs go on to the default callback.
 */
#include "engine/physics/MeshPairGate.h"

#include "engine/physics/MeshTree.h"

namespace engine::physics_detail {

namespace {

// Whether the pair holds no contact point (or has had no algorithm made yet).
bool quiet(const btBroadphasePair& pair) {
    if (pair.m_algorithm == nullptr) return true;
    // Reused by each call on a thread: resize(0) empties it but keeps its storage, so a pair
    // seldom costs an allocation.
    static thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    return true;
}

}  // namespace

void MeshPairGate::install(btCollisionDispatcher& dispatcher) { dispatcher.setNearCallback(nearCallback); }

void MeshPairGate::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const btBroadphaseProxy* bodyProxy = pair.m_pProxy0;
    const auto* body = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* other = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // The body may be either proxy. Its proxy is swapped along with it, since the box tested below
    // must be the body's and not the mesh's.
    if (body->getInternalType() != btCollisionObject::CO_RIGID_BODY) {
        std::swap(body, other);
        bodyProxy = pair.m_pProxy1;
    }
    if (body->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        other->getInternalType() != btCollisionObject::CO_RIGID_BODY) {
        const MeshTree* tree = MeshTree::find(*other->getCollisionShape());
        if (tree != nullptr && quiet(pair) &&
            !anyTriangleNear(*tree, other->getWorldTransform(), bodyProxy->m_aabbMin, bodyProxy->m_aabbMax))
            return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool MeshPairGate::anyTriangleNear(const MeshTree& tree, const btTransform& frame, const btVector3& min,
                                   const btVector3& max) {
    // The box in the mesh's space: the box round the world box turned into it.
    btVector3 lo = min, hi = max;
    // An identity frame leaves the box as it is, which spares the inverse and any rounding.
    if (!(frame.getBasis() == btMatrix3x3::getIdentity() && frame.getOrigin().isZero()))
        btTransformAabb(min, max, 0, frame.inverse(), lo, hi);
    return tree.any(lo, hi, [](const btVector3(&)[3]) { return true; });
}

}  // namespace engine::physics_detail
