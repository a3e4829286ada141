#include "engine/physics/MeshRayBatch.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/MeshTree.h"

namespace engine::physics_detail {

namespace {

// How far around the rays' bounds the kept leaves reach (in the mesh's units): a car
// crosses it in a few steps.
constexpr float kNearMargin = 1.0f;
// How many meshes a body keeps leaves for.
constexpr size_t kKeptMeshes = 4;

// A ray in the mesh's space as the library's tree walk prepares it: its quantized bounds
// and what its box test needs.
struct LocalRay {
    btVector3 from, to;
    btVector3 inverse;  // 1 / the unit direction (a huge number for a zero component)
    unsigned sign[3];
    float length;
    unsigned short min[3], max[3];
};

LocalRay prepare(const btQuantizedBvh& tree, const btVector3& from, const btVector3& to) {
    LocalRay r;
    r.from = from;
    r.to = to;
    btVector3 dir = to - from;
    dir.safeNormalize();
    r.length = dir.dot(to - from);
    for (int i = 0; i < 3; ++i) {
        r.inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        r.sign[i] = r.inverse[i] < 0;
    }
    btVector3 min = from, max = from;
    min.setMin(to);
    max.setMax(to);
    tree.quantizeWithClamp(r.min, min, 0);
    tree.quantizeWithClamp(r.max, max, 1);
    return r;
}

// Whether the library's walk for this ray would reach the leaf: its quantized bounds meet
// the ray's, and the ray passes through them. A leaf that passes has ancestors that pass.
bool reaches(const LocalRay& r, const MeshRayBatch::Leaf& leaf) {
    if (!testQuantizedAabbAgainstQuantizedAabb(r.min, r.max, leaf.node.m_quantizedAabbMin, leaf.node.m_quantizedAabbMax))
        return false;
    btScalar t = 1;
    return btRayAabb2(r.from, r.inverse, r.sign, leaf.bounds, t, 0, r.length);
}

btBvhTriangleMeshShape& meshShape(const btCollisionObject& o) {
    return *static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(o.getCollisionShape()));
}

}  // namespace

bool MeshRayBatch::accepts(const btCollisionObject& o) {
    if (o.getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
    btOptimizedBvh* tree = meshShape(o).getOptimizedBvh();
    return tree != nullptr && tree->isQuantized() && tree->getQuantizedNodeArray().size() > 0;
}

MeshRayBatch::Near& MeshRayBatch::nearOf(std::vector<Near>& kept, const std::shared_ptr<const CollisionMesh>& mesh) {
    for (Near& n : kept)
        if (!n.mesh.owner_before(mesh) && !mesh.owner_before(n.mesh)) return n;
    if (kept.size() >= kKeptMeshes) kept.erase(kept.begin());
    kept.push_back({});
    kept.back().mesh = mesh;
    return kept.back();
}

void MeshRayBatch::cast(const btCollisionObject& o, Near& near, btCollisionWorld::ClosestRayResultCallback* const* rays,
                        size_t count) {
    if (count == 0) return;
    btBvhTriangleMeshShape& shape = meshShape(o);
    btOptimizedBvh& tree = *shape.getOptimizedBvh();
    // Each ray in the mesh's space, and the bounds of them all.
    const btTransform toMesh = o.getWorldTransform().inverse();
    static thread_local std::vector<LocalRay> local;
    local.clear();
    btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), max = -min;
    for (size_t i = 0; i < count; ++i) {
        const btVector3 from = toMesh * rays[i]->m_rayFromWorld, to = toMesh * rays[i]->m_rayToWorld;
        local.push_back(prepare(tree, from, to));
        min.setMin(from), min.setMin(to), max.setMax(from), max.setMax(to);
    }
    unsigned short qmin[3], qmax[3];
    tree.quantizeWithClamp(qmin, min, 0);
    tree.quantizeWithClamp(qmax, max, 1);
    bool inside = near.found;
    for (int i = 0; i < 3; ++i) inside = inside && near.min[i] <= qmin[i] && qmax[i] <= near.max[i];
    if (!inside) {
        // The leaves whose bounds meet a box around the rays: every leaf that any one ray's
        // walk reaches while the rays stay within it, in the tree's order.
        const btVector3 margin(kNearMargin, kNearMargin, kNearMargin);
        tree.quantizeWithClamp(near.min, min - margin, 0);
        tree.quantizeWithClamp(near.max, max + margin, 1);
        near.found = true;
        near.leaves.clear();
        const btStridingMeshInterface& triangles = *shape.getMeshInterface();
        const btQuantizedBvhNode* nodes = &tree.getQuantizedNodeArray()[0];
        const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
        for (int i = 0; i < end;) {
            const btQuantizedBvhNode& n = nodes[i];
            const bool meets =
                testQuantizedAabbAgainstQuantizedAabb(near.min, near.max, n.m_quantizedAabbMin, n.m_quantizedAabbMax);
            if (n.isLeafNode()) {
                if (meets) {
                    Leaf& leaf = near.leaves.emplace_back();
                    leaf.node = n;
                    leaf.bounds[0] = tree.unQuantize(n.m_quantizedAabbMin);
                    leaf.bounds[1] = tree.unQuantize(n.m_quantizedAabbMax);
                    MeshTree::readTriangle(triangles, n, leaf.corners);
                }
                ++i;
            } else {
                i += meets ? 1 : n.getEscapeIndex();
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        MeshTree::RayReport report(local[i].from, local[i].to, *rays[i], o);
        for (Leaf& leaf : near.leaves) {
            if (!reaches(local[i], leaf)) continue;
            report.processTriangle(leaf.corners, leaf.node.getPartId(), leaf.node.getTriangleIndex());
        }
    }
}

}  // namespace engine::physics_detail
