/*
 * Repacks Bullet's quantized two-way mesh tree into nodes of up to four children, so that one slab
 * test covers four boxes. of() checks the source tree and build() fills nodes_ and triangles_,
 * which the queries here only read. raycast() and sweep() take their segment into the mesh's space
 * and share walk(), which puts the triangles it reaches to a report object. Triangles keep the
 * library's order and pass its own box tests before they are reported.
 */
#include "engine/physics/MeshTree.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/FourBoxSlabs.h"

namespace engine::physics_detail {

namespace {

// The right child of the library's node at `at` (its left one is at + 1).
int rightOf(const btQuantizedBvhNode* nodes, int at) {
    // The nodes lie depth first, so the right child comes after the whole left subtree. With `at`
    // 0, a leaf at 1 puts it at 2; an inner node at 1 with escape index 5 puts it at 6. `at` must
    // be an inner node.
    const int left = at + 1;
    return nodes[left].isLeafNode() ? left + 1 : left + nodes[left].getEscapeIndex();
}

// The depth of the library's tree from `at` down, in nodes of ours (two levels each).
int depthOf(const btQuantizedBvhNode* nodes, int at) {
    // A leaf takes a slot in its parent's node, not a node of its own, so a root with two leaves
    // has depth 1.
    if (nodes[at].isLeafNode()) return 0;
    int deepest = 0;
    for (const int c : {at + 1, rightOf(nodes, at)}) {
        if (nodes[c].isLeafNode()) continue;
        for (const int g : {c + 1, rightOf(nodes, c)}) deepest = std::max(deepest, depthOf(nodes, g));
    }
    return deepest + 1;
}

}  // namespace

std::unique_ptr<MeshTree> MeshTree::of(btBvhTriangleMeshShape& shape) {
    btOptimizedBvh* bvh = shape.getOptimizedBvh();
    if (bvh == nullptr || !bvh->isQuantized() || bvh->getQuantizedNodeArray().size() == 0) return nullptr;
    const btQuantizedBvhNode* nodes = &bvh->getQuantizedNodeArray()[0];
    // The walk pushes onto a fixed stack without checking for room, so the depth is limited here.
    // Each level leaves at most three siblings waiting, so depth d needs at most 3d + 1 entries.
    if (depthOf(nodes, 0) > kMaxDepth) return nullptr;
    std::unique_ptr<MeshTree> tree(new MeshTree(*bvh));
    const btStridingMeshInterface& mesh = *shape.getMeshInterface();
    if (nodes[0].isLeafNode()) {
        // One triangle: a root with one child.
        tree->nodes_.emplace_back();
        tree->slot(tree->nodes_[0], 0, nodes[0]);
        tree->nodes_[0].child[0] = tree->addTriangle(nodes[0], mesh);
        tree->nodes_[0].count = 1;
    } else {
        tree->build(nodes, 0, mesh);
    }
    return tree;
}

// Relies on a triangle mesh shape's user pointer holding its MeshTree or null; other shape types
// are turned away before the pointer is read.
const MeshTree* MeshTree::find(const btCollisionShape& shape) {
    return shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE ? static_cast<const MeshTree*>(shape.getUserPointer())
                                                                : nullptr;
}

void MeshTree::slot(Node& n, int k, const btQuantizedBvhNode& from) const {
    const btVector3 min = tree_->unQuantize(from.m_quantizedAabbMin), max = tree_->unQuantize(from.m_quantizedAabbMax);
    for (int a = 0; a < 3; ++a) {
        n.min[a][k] = min[a];
        n.max[a][k] = max[a];
    }
}

// `at` must be an inner node, which is why of() handles a lone leaf itself. A node takes its index
// before its children are built, so the root is node 0, where the walk starts.
int32_t MeshTree::build(const btQuantizedBvhNode* nodes, int at, const btStridingMeshInterface& mesh) {
    // The node's children's children (a child that is a leaf stands for itself), in the
    // library's order.
    int below[4], count = 0;
    for (const int c : {at + 1, rightOf(nodes, at)}) {
        if (nodes[c].isLeafNode()) {
            below[count++] = c;
        } else {
            below[count++] = c + 1;
            below[count++] = rightOf(nodes, c);
        }
    }
    // Held as an index because the recursion below adds to nodes_, which can invalidate a
    // reference; the node is looked up again after each child.
    const int32_t index = int32_t(nodes_.size());
    nodes_.emplace_back();
    for (int k = 0; k < count; ++k) {
        const btQuantizedBvhNode& b = nodes[below[k]];
        const int32_t child = b.isLeafNode() ? addTriangle(b, mesh) : build(nodes, below[k], mesh);
        Node& n = nodes_[size_t(index)];
        slot(n, k, b);
        n.child[k] = child;
    }
    Node& n = nodes_[size_t(index)];
    n.count = count;
    // Empty slots get zeros, but a segment through the origin can still meet a zero box, and child
    // 0 would name the root. Readers must therefore go by count.
    for (int k = count; k < 4; ++k) {
        for (int a = 0; a < 3; ++a) n.min[a][k] = n.max[a][k] = 0;
        n.child[k] = 0;
    }
    return index;
}

btScalar MeshTree::RayReport::reportHit(const btVector3& normalLocal, btScalar fraction, int part, int index) {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    // Turned into world space to match the `true` passed to addSingleResult below.
    const btVector3 normal = mesh.getWorldTransform().getBasis() * normalLocal;
    btCollisionWorld::LocalRayResult hit(&mesh, &info, normal, fraction);
    return result.addSingleResult(hit, true);
}

btScalar MeshTree::SweepReport::reportHit(const btVector3& normalLocal, const btVector3& pointLocal, btScalar fraction,
                                          int part, int index) {
    // A hit beyond the closest so far is not passed on, so it cannot replace a nearer one.
    if (fraction > result.m_closestHitFraction) return fraction;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    // Unlike the ray's, this normal is passed on unturned yet flagged as world space, so it must
    // already arrive that way.
    btCollisionWorld::LocalConvexResult hit(&mesh, &info, normalLocal, pointLocal, fraction);
    return result.addSingleResult(hit, true);
}

void MeshTree::readTriangle(const btStridingMeshInterface& mesh, const btQuantizedBvhNode& leaf,
                            btVector3 (&corners)[3]) {
    const unsigned char* vertices;
    const unsigned char* indices;
    int vertexCount, vertexStride, indexStride, faces;
    PHY_ScalarType vertexType, indexType;
    const int part = leaf.getPartId();
    mesh.getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices, indexStride,
                                          faces, indexType, part);
    // Strides count bytes: with an indexStride of 12, triangle 5 starts 60 bytes in.
    const unsigned char* face = indices + leaf.getTriangleIndex() * indexStride;
    const btVector3& scale = mesh.getScaling();
    for (int j = 2; j >= 0; --j) {
        int index = 0;
        switch (indexType) {
            case PHY_INTEGER: index = int(reinterpret_cast<const unsigned int*>(face)[j]); break;
            case PHY_SHORT: index = reinterpret_cast<const unsigned short*>(face)[j]; break;
            case PHY_UCHAR: index = face[j]; break;
            default: break;
        }
        const unsigned char* at = vertices + index * vertexStride;
        if (vertexType == PHY_FLOAT) {
            const float* v = reinterpret_cast<const float*>(at);
            corners[j] = btVector3(v[0] * scale.getX(), v[1] * scale.getY(), v[2] * scale.getZ());
        } else {
            const double* v = reinterpret_cast<const double*>(at);
            corners[j] = btVector3(btScalar(v[0]) * scale.getX(), btScalar(v[1]) * scale.getY(),
                                   btScalar(v[2]) * scale.getZ());
        }
    }
    // Pairs with the lock taken above; the corners are copies by now, so nothing points into the
    // mesh's buffers.
    mesh.unLockReadOnlyVertexBase(part);
}

int32_t MeshTree::addTriangle(const btQuantizedBvhNode& leaf, const btStridingMeshInterface& mesh) {
    Triangle t;
    for (int a = 0; a < 3; ++a) {
        t.qmin[a] = leaf.m_quantizedAabbMin[a];
        t.qmax[a] = leaf.m_quantizedAabbMax[a];
    }
    t.part = leaf.getPartId();
    t.index = leaf.getTriangleIndex();
    t.bounds[0] = tree_->unQuantize(leaf.m_quantizedAabbMin);
    t.bounds[1] = tree_->unQuantize(leaf.m_quantizedAabbMax);
    readTriangle(mesh, leaf, t.corners);
    triangles_.push_back(t);
    // The complement marks a triangle by its sign: triangle 0 becomes -1 and triangle 3 becomes
    // -4, while node indices stay at 0 or above. Applying ~ again gives the index back.
    return ~int32_t(triangles_.size() - 1);
}

bool MeshTree::raycast(const btCollisionObject& mesh, const btVector3& from, const btVector3& to,
                       btCollisionWorld::RayResultCallback& result) const {
    // As btCollisionWorld::rayTestSingle takes a ray to a concave shape.
    const btTransform toMesh = mesh.getWorldTransform().inverse();
    const btVector3 localFrom = toMesh * from, localTo = toMesh * to;
    MeshTree::RayReport report(localFrom, localTo, result, mesh);
    return walk(report, localFrom, localTo);
}

bool MeshTree::sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                     const btCollisionObject& mesh, btCollisionWorld::ConvexResultCallback& result,
                     btScalar allowedPenetration) const {
    // As btCollisionWorld::objectQuerySingle takes a sweep to a triangle mesh: the segment in
    // the mesh's space, and the shape's box there turned as at the end.
    const btTransform toMesh = mesh.getWorldTransform().inverse();
    const btVector3 localFrom = toMesh * from.getOrigin(), localTo = toMesh * to.getOrigin();
    // Only a rotation, so the box comes out around the shape's own origin, as the amounts by which
    // the walk grows the tree's boxes.
    const btTransform turn(toMesh.getBasis() * to.getBasis());
    SweepReport report(shape, from, to, result, mesh);
    report.m_allowedPenetration = allowedPenetration;
    btVector3 boxMin, boxMax;
    shape.getAabb(turn, boxMin, boxMax);
    return walk(report, localFrom, localTo, boxMin, boxMax);
}

bool MeshTree::walk(btTriangleCallback& callback, const btVector3& from, const btVector3& to,
                    const btVector3& aabbMin, const btVector3& aabbMax) const {
    // With a zero box growing changes nothing, so the variant without that work is used.
    return aabbMin.isZero() && aabbMax.isZero() ? walkAs<false>(callback, from, to, aabbMin, aabbMax)
                                                : walkAs<true>(callback, from, to, aabbMin, aabbMax);
}

template <bool Grown>
bool MeshTree::walkAs(btTriangleCallback& callback, const btVector3& from, const btVector3& to,
                      const btVector3& aabbMin, const btVector3& aabbMax) const {
    // The segment as the library's walk (btQuantizedBvh::walkStacklessQuantizedTreeAgainstRay)
    // prepares it: the unit direction's inverse and signs, the length along it, and the
    // quantized box round the segment and the swept shape.
    btVector3 dir = to - from;
    dir.safeNormalize();
    const btScalar lambdaMax = dir.dot(to - from);
    btVector3 inverse;
    unsigned signs[3];
    for (int a = 0; a < 3; ++a) {
        inverse[a] = dir[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[a];
        // The inverse of a tiny nonzero component can overflow to infinity, which would spoil the
        // slab products. Giving up here comes before any triangle is reported, so false leaves the
        // result untouched.
        if (!std::isfinite(inverse[a])) return false;
        signs[a] = inverse[a] < 0;
    }
    btVector3 min = from, max = from;
    min.setMin(to);
    max.setMax(to);
    min += aabbMin;
    max += aabbMax;
    unsigned short qmin[3], qmax[3];
    // The last argument sets the rounding, 0 downwards for the least corner and 1 upwards for the
    // greatest, so quantizing does not shrink the box within the tree's range.
    tree_->quantizeWithClamp(qmin, min, 0);
    tree_->quantizeWithClamp(qmax, max, 1);
    int32_t stack[kStack];
    int depth = 0;
    stack[depth++] = 0;
    const FourBoxSlabs<Grown> slabs(from, inverse, signs, aabbMin, aabbMax, lambdaMax);
    while (depth > 0) {
        const int32_t top = stack[--depth];
        if (top < 0) {
            // A triangle, put to the library's own tests of its box first.
            const Triangle& t = triangles_[size_t(~top)];
            // Growing the box lets the shape be tested as a point: sides 2..3 and a shape reaching
            // -0.5..0.5 give 1.5..3.5.
            const btVector3 grownBounds[2] = {t.bounds[0] - aabbMax, t.bounds[1] - aabbMin};
            btScalar param = 1;
            if (!testQuantizedAabbAgainstQuantizedAabb(qmin, qmax, t.qmin, t.qmax) ||
                !btRayAabb2(from, inverse, signs, Grown ? grownBounds : t.bounds, param, 0, lambdaMax))
                continue;
            // processTriangle takes a pointer to mutable corners, so it gets a copy and the tree
            // stays unchanged.
            btVector3 corners[3] = {t.corners[0], t.corners[1], t.corners[2]};
            // lambdaMax is not shortened after a hit, so farther triangles still arrive and the
            // callback must reject them by its own closest fraction.
            callback.processTriangle(corners, t.part, t.index);
            continue;
        }
        const Node& n = nodes_[size_t(top)];
        // A node's box holds those below it, so a segment that misses it misses them; the
        // quantized boxes are left to the triangles' own tests.
        int bits = slabs.meets(n.min, n.max);
        // The children met, the last first onto the stack: they come off in the tree's order.
        bits &= (1 << n.count) - 1;
        // A count of 3 makes the mask 7, which drops slot 3 even if its zero box was met.
        for (int k = n.count - 1; k >= 0; --k)
            if ((bits & (1 << k)) != 0) stack[depth++] = n.child[k];
    }
    // Says that the walk was carried out, not that it hit anything; hits are found in the
    // callback's result.
    return true;
}

}  // namespace engine::physics_detail
