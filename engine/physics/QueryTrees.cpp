#include "engine/physics/QueryTrees.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "engine/physics/FourBoxSlabs.h"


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
        changed(leaf->tree);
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
    changed(tree);
}

void QueryTrees::remove(btCollisionObject& o) {
    Leaf* leaf = leafOf(o);
    if (leaf == nullptr) return;
    trees_[size_t(leaf->tree)].remove(leaf->node);
    changed(leaf->tree);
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
        changed(leaf->tree);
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
    for (Wide& w : wide_) w.stale = true;
    filled_ = 0;
}

void QueryTrees::changed(int t) {
    wide_[size_t(t)].stale = true;
    filled_ = trees_[size_t(t)].m_root != nullptr ? filled_ | bit(t) : filled_ & ~bit(t);
}

void QueryTrees::widen(int t) {
    Wide& w = wide_[size_t(t)];
    w.nodes.clear();
    w.objects.clear();
    w.stack = 0;
    const btDbvtNode* root = trees_[size_t(t)].m_root;
    if (root != nullptr && root->isleaf()) {
        // One leaf: a root with one child.
        Wide::Node& n = w.nodes.emplace_back();
        for (int a = 0; a < 3; ++a) n.min[a][0] = root->volume.Mins()[a], n.max[a][0] = root->volume.Maxs()[a];
        n.child[0] = ~int32_t(w.objects.size());
        n.count = 1;
        w.objects.push_back(static_cast<btCollisionObject*>(root->data));
        w.stack = 1;
    } else if (root != nullptr) {
        widen(w, *root, 1);
    }
    w.stale = false;
}

int32_t QueryTrees::widen(Wide& w, const btDbvtNode& node, size_t depth) {
    // A walk's stack holds at most three children for each node above and four for this one.
    w.stack = std::max(w.stack, 3 * depth + 1);
    // The library's walk takes a node's second child before its first.
    const btDbvtNode* below[4];
    int count = 0;
    for (const btDbvtNode* c : {node.childs[1], node.childs[0]}) {
        if (c->isleaf()) {
            below[count++] = c;
        } else {
            below[count++] = c->childs[1];
            below[count++] = c->childs[0];
        }
    }
    const int32_t index = int32_t(w.nodes.size());
    w.nodes.emplace_back();
    for (int k = 0; k < 4; ++k) {
        int32_t child = 0;
        if (k < count && below[k]->isleaf()) {
            child = ~int32_t(w.objects.size());
            w.objects.push_back(static_cast<btCollisionObject*>(below[k]->data));
        } else if (k < count) {
            child = widen(w, *below[k], depth + 1);
        }
        Wide::Node& n = w.nodes[size_t(index)];
        n.child[k] = child;
        for (int a = 0; a < 3; ++a) {
            n.min[a][k] = k < count ? below[k]->volume.Mins()[a] : 0;
            n.max[a][k] = k < count ? below[k]->volume.Maxs()[a] : 0;
        }
    }
    w.nodes[size_t(index)].count = count;
    return index;
}

template <bool Grown>
void QueryTrees::walkWide(int t, const btVector3& from, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                          const btVector3& aabbMax, btScalar lambdaMax) {
    Wide& w = wide_[size_t(t)];
    if (w.stale) widen(t);
    if (wideStack_.size() < w.stack) wideStack_.resize(w.stack);
    int32_t* stack = wideStack_.data();
    const btVector3& inverse = callback.m_rayDirectionInverse;
    const unsigned signs[3] = {callback.m_signs[0], callback.m_signs[1], callback.m_signs[2]};
    const FourBoxSlabs<Grown> slabs(from, inverse, signs, aabbMin, aabbMax, lambdaMax);
    size_t depth = 0;
    stack[depth++] = 0;
    do {
        const int32_t top = stack[--depth];
        if (top < 0) {
            callback.process(w.objects[size_t(~top)]->getBroadphaseHandle());
            continue;
        }
        const Wide::Node& n = w.nodes[size_t(top)];
        int bits = slabs.meets(n.min, n.max);
        // The children met, the last first onto the stack: they come off in the walk's order.
        bits &= (1 << n.count) - 1;
        for (int k = n.count - 1; k >= 0; --k)
            if ((bits & (1 << k)) != 0) stack[depth++] = n.child[k];
    } while (depth > 0);
}

void QueryTrees::walkTree(int t, const btVector3& from, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                          const btVector3& aabbMax, btScalar lambdaMax) {
    const btVector3& inverse = callback.m_rayDirectionInverse;
    const unsigned signs[3] = {callback.m_signs[0], callback.m_signs[1], callback.m_signs[2]};
    // The library's walk of the tree (btDbvt::rayTestInternal): depth first, the second
    // child before the first, each box grown by the swept shape's.
    size_t depth = 1;
    stack_[0] = trees_[size_t(t)].m_root;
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

void QueryTrees::rayTest(uint64_t trees, const btVector3& from, const btVector3&, btBroadphaseRayCallback& callback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3& inverse = callback.m_rayDirectionInverse;
    // A slope the inverse of a tiny direction made infinite can give a box test no answer (0
    // times infinity): a node's test then says nothing of its children's, and only the
    // tree's own walk meets what the library's would.
    const bool finite = std::isfinite(inverse.getX()) && std::isfinite(inverse.getY()) && std::isfinite(inverse.getZ());
    const bool grown = !aabbMin.isZero() || !aabbMax.isZero();
    for (uint64_t left = trees & filled_; left != 0; left &= left - 1) {
        const int t = __builtin_ctzll(left);
        const btScalar lambdaMax = callback.m_lambda_max;
        if (finite) {
            if (grown) {
                walkWide<true>(t, from, callback, aabbMin, aabbMax, lambdaMax);
            } else {
                walkWide<false>(t, from, callback, aabbMin, aabbMax, lambdaMax);
            }
        } else {
            walkTree(t, from, callback, aabbMin, aabbMax, lambdaMax);
        }
    }
}

}  // namespace engine::physics_detail
