#pragma once

// Private to engine/physics: a triangle mesh's tree laid out for the world's queries.

#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine::physics_detail {

// The library's compressed tree of a triangle mesh once more, four boxes to a node side by
// side so that one step tests them together, and each triangle's corners read once. Its
// answers are the library's own: a ray meets the triangles that the library's walk of the
// mesh (btBvhTriangleMeshShape::performRaycast) would hand to its triangle test, in the same
// order, and each goes to that same test; a box meets the triangles that the library's box
// query (processAllTriangles) would give. A node's four children are the library's node's
// children's children: their boxes hold every box below them, so that a walk passes no
// triangle the library's would reach, and each triangle met is put to the library's own
// tests of its box before it is handed out.
class MeshTree {
public:
    // A ray's hits on a mesh's triangles (in the mesh's space) handed on as the library's
    // world ray test hands them: the normal turned into world space, with the triangle's part
    // and index.
    struct RayReport : btTriangleRaycastCallback {
        RayReport(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
                  const btCollisionObject& mesh)
            : btTriangleRaycastCallback(from, to, result.m_flags), result(result), mesh(mesh) {
            m_hitFraction = result.m_closestHitFraction;
        }
        btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int index) override;

        btCollisionWorld::RayResultCallback& result;
        const btCollisionObject& mesh;
    };

    // A convex shape's hits on a mesh's triangles handed on as the library's world sweep
    // test hands them: those no further than the closest hit yet.
    struct SweepReport : btTriangleConvexcastCallback {
        SweepReport(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                    btCollisionWorld::ConvexResultCallback& result, const btCollisionObject& mesh)
            : btTriangleConvexcastCallback(&shape, from, to, mesh.getWorldTransform(),
                                           mesh.getCollisionShape()->getMargin()),
              result(result),
              mesh(mesh) {
            m_hitFraction = result.m_closestHitFraction;
        }
        btScalar reportHit(const btVector3& normalLocal, const btVector3& pointLocal, btScalar fraction, int part,
                           int index) override;

        btCollisionWorld::ConvexResultCallback& result;
        const btCollisionObject& mesh;
    };

    // Null when the shape has no compressed tree (the library's walks then answer).
    static std::unique_ptr<MeshTree> of(btBvhTriangleMeshShape& shape);

    // The shape's tree, if it has one: kept in the shape's user pointer.
    static const MeshTree* find(const btCollisionShape& shape);

    // The library's world ray test of a mesh object whose shape has this tree
    // (btCollisionWorld::rayTestSingle): the segment taken into the mesh's space, its hits
    // handed to `result` as there. False, with nothing tested, where walk() is.
    bool raycast(const btCollisionObject& mesh, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& result) const;

    // The library's world sweep test of a convex shape from..to (its rotation through the
    // sweep that of `to`) at a mesh object whose shape has this tree
    // (btCollisionWorld::objectQuerySingle). False, with nothing tested, where walk() is.
    bool sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to, const btCollisionObject& mesh,
               btCollisionWorld::ConvexResultCallback& result, btScalar allowedPenetration) const;

    // Hands the callback every triangle that the library's walk for the segment from..to (in
    // the mesh's space) would, in its order, with each box grown by the swept shape's box
    // aabbMin..aabbMax about its centre (zero for a ray). False, with nothing handed out, for
    // a segment whose direction the library's walk would turn into an infinite slope (a
    // component too small for its inverse): that one is left to the library.
    bool walk(btTriangleCallback& callback, const btVector3& from, const btVector3& to,
              const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) const;

    // Whether `test(corners)` holds for any triangle that the library's box query for
    // min..max would give; triangles are tested in no set order, up to the first that passes.
    template <class Test>
    bool any(const btVector3& min, const btVector3& max, Test&& test) const;

    size_t triangleCount() const { return triangles_.size(); }

    // A leaf's triangle as the library's walks read it from the mesh: the mesh's scale
    // applied to each corner.
    static void readTriangle(const btStridingMeshInterface& mesh, const btQuantizedBvhNode& leaf,
                             btVector3 (&corners)[3]);

private:
    // Nodes of ours a walk may go down through from the root: each holds up to four
    // children, so a walk's stack holds at most three for each and four for the last. (A
    // deeper tree, which the library's builder makes for no mesh the city holds, is left to
    // the library.)
    static constexpr int kMaxDepth = 20;
    static constexpr int kStack = 3 * kMaxDepth + 4;

    struct Node {
        float min[3][4], max[3][4];  // the children's boxes by axis
        int32_t child[4];            // >= 0: a node; < 0: ~the triangle's place in triangles_
        int count = 0;               // children in use, from the first
    };
    struct Triangle {
        unsigned short qmin[3], qmax[3];  // its box as the library's tree holds it
        int part = 0, index = 0;
        btVector3 bounds[2];   // that box as the library's walks read it back
        btVector3 corners[3];  // as the library's walks read them from the mesh
    };

    explicit MeshTree(btQuantizedBvh& tree) : tree_(&tree) {}
    // walk() for a ray (its boxes not grown) or a sweep.
    template <bool Grown>
    bool walkAs(btTriangleCallback& callback, const btVector3& from, const btVector3& to, const btVector3& aabbMin,
                const btVector3& aabbMax) const;
    void slot(Node& n, int k, const btQuantizedBvhNode& from) const;
    int32_t build(const btQuantizedBvhNode* nodes, int at, const btStridingMeshInterface& mesh);
    int32_t addTriangle(const btQuantizedBvhNode& leaf, const btStridingMeshInterface& mesh);
    // The children of `n` whose boxes meet the box lo..hi (as bits).
    static int overlapping(const Node& n, const float (&lo)[3], const float (&hi)[3]) {
        int bits = 0;
#if defined(__SSE2__)
        __m128 in = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int a = 0; a < 3; ++a)
            in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(_mm_set1_ps(lo[a]), _mm_loadu_ps(n.max[a])),
                                           _mm_cmpge_ps(_mm_set1_ps(hi[a]), _mm_loadu_ps(n.min[a]))));
        bits = _mm_movemask_ps(in);
#else
        for (int k = 0; k < 4; ++k) {
            bool in = true;
            for (int a = 0; a < 3; ++a) in = in && lo[a] <= n.max[a][k] && hi[a] >= n.min[a][k];
            bits |= int(in) << k;
        }
#endif
        return bits & ((1 << n.count) - 1);
    }

    btQuantizedBvh* tree_;  // for its quantization (the library's calls are not const)
    std::vector<Node> nodes_;  // nodes_[0] is the root
    std::vector<Triangle> triangles_;  // in the order of the library's tree
};

template <class Test>
bool MeshTree::any(const btVector3& min, const btVector3& max, Test&& test) const {
    unsigned short qmin[3], qmax[3];
    tree_->quantizeWithClamp(qmin, min, 0);
    tree_->quantizeWithClamp(qmax, max, 1);
    const btVector3 low = tree_->unQuantize(qmin), high = tree_->unQuantize(qmax);
    const float lo[3] = {low.getX(), low.getY(), low.getZ()}, hi[3] = {high.getX(), high.getY(), high.getZ()};
    int32_t stack[kStack];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& n = nodes_[size_t(stack[--depth])];
        for (int bits = overlapping(n, lo, hi); bits != 0; bits &= bits - 1) {
            const int32_t c = n.child[__builtin_ctz(unsigned(bits))];
            if (c >= 0) {
                stack[depth++] = c;
                continue;
            }
            const Triangle& t = triangles_[size_t(~c)];
            if (testQuantizedAabbAgainstQuantizedAabb(qmin, qmax, t.qmin, t.qmax) && test(t.corners)) return true;
        }
    }
    return false;
}

}  // namespace engine::physics_detail
