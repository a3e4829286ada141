#include "engine/physics/QueryTrees.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine::physics_detail {

namespace {

// The box of the object's leaf in the library's broadphase (grown there for moving objects).
btDbvtVolume broadphaseBox(const btCollisionObject& o) {
    return static_cast<const btDbvtProxy*>(o.getBroadphaseHandle())->leaf->volume;
}

// Whether the segment from `from` (its inverse direction and signs as the library's ray
// callbacks hold them) meets the box within `lambdaMax`: the library's slab test
// (btRayAabb2) step for step, its early returns folded into one answer, so that a walk
// that does not branch on every comparison keeps every node the library's would.
inline bool meets(const btVector3 (&bounds)[2], const btVector3& from, const btVector3& inverse,
                  const unsigned (&signs)[3], btScalar lambdaMax) {
    const btScalar nx = (bounds[signs[0]].getX() - from.getX()) * inverse.getX();
    const btScalar fx = (bounds[1 - signs[0]].getX() - from.getX()) * inverse.getX();
    const btScalar ny = (bounds[signs[1]].getY() - from.getY()) * inverse.getY();
    const btScalar fy = (bounds[1 - signs[1]].getY() - from.getY()) * inverse.getY();
    const btScalar nz = (bounds[signs[2]].getZ() - from.getZ()) * inverse.getZ();
    const btScalar fz = (bounds[1 - signs[2]].getZ() - from.getZ()) * inverse.getZ();
    const bool apartXY = (nx > fy) | (ny > fx);
    const btScalar nearXY = ny > nx ? ny : nx;
    const btScalar farXY = fy < fx ? fy : fx;
    const bool apartZ = (nearXY > fz) | (nz > farXY);
    const btScalar nearAll = nz > nearXY ? nz : nearXY;
    const btScalar farAll = fz < farXY ? fz : farXY;
    return !apartXY & !apartZ & (nearAll < lambdaMax) & (farAll > btScalar(0));
}

}  // namespace

void QueryTrees::aimAlong(btBroadphaseRayCallback& callback, const btVector3& from, const btVector3& to) {
    const btVector3 span = to - from;
    const btVector3 dir = span.fuzzyZero() ? btVector3(0, 0, 0) : span.normalized();
    for (int i = 0; i < 3; ++i) {
        callback.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        callback.m_signs[i] = callback.m_rayDirectionInverse[i] < 0;
    }
    callback.m_lambda_max = dir.dot(span);
}

QueryTrees::Leaf* QueryTrees::leafOf(const btCollisionObject& o) {
    const int i = o.getUserIndex2();
    return i >= 0 && i < int(leaves_.size()) && leaves_[size_t(i)].object == &o ? &leaves_[size_t(i)] : nullptr;
}

void QueryTrees::file(btCollisionObject& o, int tree) {
    Leaf* leaf = leafOf(o);
    if (leaf != nullptr && leaf->tree == tree) return;
    if (leaf != nullptr) {
        trees_[size_t(leaf->tree)].remove(leaf->node);
        flat_[size_t(leaf->tree)].stale = true;
    } else {
        int index;
        if (free_.empty()) {
            index = int(leaves_.size());
            leaves_.emplace_back();
        } else {
            index = free_.back();
            free_.pop_back();
        }
        o.setUserIndex2(index);
        leaf = &leaves_[size_t(index)];
        leaf->object = &o;
    }
    leaf->tree = tree;
    leaf->node = trees_[size_t(tree)].insert(broadphaseBox(o), &o);
    flat_[size_t(tree)].stale = true;
}

void QueryTrees::remove(btCollisionObject& o) {
    Leaf* leaf = leafOf(o);
    if (leaf == nullptr) return;
    trees_[size_t(leaf->tree)].remove(leaf->node);
    flat_[size_t(leaf->tree)].stale = true;
    free_.push_back(o.getUserIndex2());
    *leaf = Leaf{};
    o.setUserIndex2(-1);
}

void QueryTrees::sync(btCollisionObject& o) {
    Leaf* leaf = leafOf(o);
    if (leaf == nullptr || o.getBroadphaseHandle() == nullptr) return;
    btDbvtVolume box = broadphaseBox(o);
    if (NotEqual(box, leaf->node->volume)) {
        trees_[size_t(leaf->tree)].update(leaf->node, box);
        flat_[size_t(leaf->tree)].stale = true;
    }
}

void QueryTrees::noteMoving(const btDbvtBroadphase& broadphase) {
    moving_.assign((leaves_.size() + 63) / 64, 0);
    listMoving(broadphase);
}

void QueryTrees::listMoving(const btDbvtBroadphase& broadphase) {
    for (int stage = 0; stage < btDbvtBroadphase::STAGECOUNT; ++stage)
        for (const btDbvtProxy* p = broadphase.m_stageRoots[stage]; p != nullptr; p = p->links[1])
            if (const Leaf* leaf = leafOf(*static_cast<const btCollisionObject*>(p->m_clientObject))) {
                const size_t i = size_t(leaf - leaves_.data());
                moving_[i / 64] |= uint64_t(1) << (i % 64);
            }
}

void QueryTrees::syncMoving(const btDbvtBroadphase& broadphase) {
    moving_.resize((leaves_.size() + 63) / 64, 0);  // as many bits as leaves, should any be filed in between
    listMoving(broadphase);
    for (size_t word = 0; word < moving_.size(); ++word)
        for (uint64_t bits = moving_[word]; bits != 0; bits &= bits - 1)
            sync(*leaves_[word * 64 + size_t(__builtin_ctzll(bits))].object);
}

void QueryTrees::clear() {
    for (Leaf& leaf : leaves_) {
        if (leaf.object == nullptr) continue;
        trees_[size_t(leaf.tree)].remove(leaf.node);
        leaf.object->setUserIndex2(-1);
    }
    leaves_.clear();
    free_.clear();
    for (Flat& f : flat_) f.stale = true;
}

void QueryTrees::flatten(int t) {
    Flat& f = flat_[size_t(t)];
    for (int a = 0; a < 3; ++a) f.min[a].clear(), f.max[a].clear();
    f.objects.clear();
    const btDbvt& tree = trees_[size_t(t)];
    size_t depth = 0;
    if (tree.m_root != nullptr) stack_[depth++] = tree.m_root;
    while (depth > 0) {
        const btDbvtNode* node = stack_[--depth];
        if (node->isinternal()) {
            if (depth + 2 > stack_.size()) stack_.resize(stack_.size() * 2);
            stack_[depth++] = node->childs[0];
            stack_[depth++] = node->childs[1];
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            f.min[a].push_back(node->volume.Mins()[a]);
            f.max[a].push_back(node->volume.Maxs()[a]);
        }
        f.objects.push_back(static_cast<btCollisionObject*>(node->data));
    }
    f.stale = false;
}

void QueryTrees::testFlat(int t, const btVector3& from, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                          const btVector3& aabbMax, btScalar lambdaMax) {
    Flat& f = flat_[size_t(t)];
    if (f.stale) flatten(t);
    const btVector3& inverse = callback.m_rayDirectionInverse;
    const unsigned signs[3] = {callback.m_signs[0], callback.m_signs[1], callback.m_signs[2]};
    const size_t n = f.objects.size();
    size_t i = 0;
#if defined(__SSE__)
    // Four boxes at a time, with the same operations as meets() on each: a box's sides
    // grown by the swept shape's, the slab distances, and the comparisons folded as there
    // (max and min pick as its selections do, NaN included).
    const float* nearSide[3];
    const float* farSide[3];
    __m128 nearGrow[3], farGrow[3], start[3], inv[3];
    for (int a = 0; a < 3; ++a) {
        nearSide[a] = signs[a] == 0 ? f.min[a].data() : f.max[a].data();
        farSide[a] = signs[a] == 0 ? f.max[a].data() : f.min[a].data();
        nearGrow[a] = _mm_set1_ps(signs[a] == 0 ? aabbMax[a] : aabbMin[a]);
        farGrow[a] = _mm_set1_ps(signs[a] == 0 ? aabbMin[a] : aabbMax[a]);
        start[a] = _mm_set1_ps(from[a]);
        inv[a] = _mm_set1_ps(inverse[a]);
    }
    const __m128 lambda = _mm_set1_ps(lambdaMax), zero = _mm_setzero_ps();
    auto slab = [&](const float* side, const __m128& grow, int a) {
        return _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(side + i), grow), start[a]), inv[a]);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128 nx = slab(nearSide[0], nearGrow[0], 0), fx = slab(farSide[0], farGrow[0], 0);
        const __m128 ny = slab(nearSide[1], nearGrow[1], 1), fy = slab(farSide[1], farGrow[1], 1);
        const __m128 nz = slab(nearSide[2], nearGrow[2], 2), fz = slab(farSide[2], farGrow[2], 2);
        const __m128 apartXY = _mm_or_ps(_mm_cmpgt_ps(nx, fy), _mm_cmpgt_ps(ny, fx));
        const __m128 nearXY = _mm_max_ps(ny, nx);  // ny > nx ? ny : nx
        const __m128 farXY = _mm_min_ps(fy, fx);   // fy < fx ? fy : fx
        const __m128 apartZ = _mm_or_ps(_mm_cmpgt_ps(nearXY, fz), _mm_cmpgt_ps(nz, farXY));
        const __m128 nearAll = _mm_max_ps(nz, nearXY);
        const __m128 farAll = _mm_min_ps(fz, farXY);
        const __m128 within = _mm_and_ps(_mm_cmplt_ps(nearAll, lambda), _mm_cmpgt_ps(farAll, zero));
        for (int bits = _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(apartXY, apartZ), within)); bits != 0;
             bits &= bits - 1)
            callback.process(f.objects[i + size_t(__builtin_ctz(unsigned(bits)))]->getBroadphaseHandle());
    }
#endif
    for (; i < n; ++i) {
        const btVector3 bounds[2] = {btVector3(f.min[0][i], f.min[1][i], f.min[2][i]) - aabbMax,
                                     btVector3(f.max[0][i], f.max[1][i], f.max[2][i]) - aabbMin};
        if (meets(bounds, from, inverse, signs, lambdaMax)) callback.process(f.objects[i]->getBroadphaseHandle());
    }
}

void QueryTrees::rayTest(uint64_t trees, const btVector3& from, const btVector3&, btBroadphaseRayCallback& callback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3& inverse = callback.m_rayDirectionInverse;
    const unsigned signs[3] = {callback.m_signs[0], callback.m_signs[1], callback.m_signs[2]};
    for (int t = 0; t < kCount; ++t) {
        const btDbvt& tree = trees_[size_t(t)];
        if ((trees & bit(t)) == 0 || tree.m_root == nullptr) continue;
        const btScalar lambdaMax = callback.m_lambda_max;
        if (tree.m_leaves <= kFlatLeaves) {
            const btVector3 root[2] = {tree.m_root->volume.Mins() - aabbMax, tree.m_root->volume.Maxs() - aabbMin};
            if (meets(root, from, inverse, signs, lambdaMax)) testFlat(t, from, callback, aabbMin, aabbMax, lambdaMax);
            continue;
        }
        // The library's walk of the tree (btDbvt::rayTestInternal): depth first, the second
        // child before the first, each box grown by the swept shape's.
        size_t depth = 1;
        stack_[0] = tree.m_root;
        do {
            const btDbvtNode* node = stack_[--depth];
            const btVector3 bounds[2] = {node->volume.Mins() - aabbMax, node->volume.Maxs() - aabbMin};
            if (!meets(bounds, from, inverse, signs, lambdaMax)) continue;
            if (node->isinternal()) {
                if (depth + 2 > stack_.size()) stack_.resize(stack_.size() * 2);
                stack_[depth++] = node->childs[0];
                stack_[depth++] = node->childs[1];
            } else {
                callback.process(static_cast<btCollisionObject*>(node->data)->getBroadphaseHandle());
            }
        } while (depth > 0);
    }
}

}  // namespace engine::physics_detail
