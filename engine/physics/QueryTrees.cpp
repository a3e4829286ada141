#include "engine/physics/QueryTrees.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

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

QueryTrees::Leaf* QueryTrees::leafOf(const btCollisionObject& o) {
    const int i = o.getUserIndex2();
    return i >= 0 && i < int(leaves_.size()) && leaves_[size_t(i)].object == &o ? &leaves_[size_t(i)] : nullptr;
}

void QueryTrees::file(btCollisionObject& o, int tree) {
    Leaf* leaf = leafOf(o);
    if (leaf != nullptr && leaf->tree == tree) return;
    if (leaf != nullptr) {
        trees_[size_t(leaf->tree)].remove(leaf->node);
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
}

void QueryTrees::remove(btCollisionObject& o) {
    Leaf* leaf = leafOf(o);
    if (leaf == nullptr) return;
    trees_[size_t(leaf->tree)].remove(leaf->node);
    free_.push_back(o.getUserIndex2());
    *leaf = Leaf{};
    o.setUserIndex2(-1);
}

void QueryTrees::sync(btCollisionObject& o) {
    Leaf* leaf = leafOf(o);
    if (leaf == nullptr || o.getBroadphaseHandle() == nullptr) return;
    btDbvtVolume box = broadphaseBox(o);
    if (NotEqual(box, leaf->node->volume)) trees_[size_t(leaf->tree)].update(leaf->node, box);
}

void QueryTrees::syncAll() {
    for (Leaf& leaf : leaves_)
        if (leaf.object != nullptr) sync(*leaf.object);
}

void QueryTrees::clear() {
    for (Leaf& leaf : leaves_) {
        if (leaf.object == nullptr) continue;
        trees_[size_t(leaf.tree)].remove(leaf.node);
        leaf.object->setUserIndex2(-1);
    }
    leaves_.clear();
    free_.clear();
}

void QueryTrees::rayTest(uint64_t trees, const btVector3& from, const btVector3&, btBroadphaseRayCallback& callback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3& inverse = callback.m_rayDirectionInverse;
    const unsigned signs[3] = {callback.m_signs[0], callback.m_signs[1], callback.m_signs[2]};
    for (int t = 0; t < kCount; ++t) {
        const btDbvt& tree = trees_[size_t(t)];
        if ((trees & bit(t)) == 0 || tree.m_root == nullptr) continue;
        // The library's walk of the tree (btDbvt::rayTestInternal): depth first, the second
        // child before the first, each box grown by the swept shape's.
        const btScalar lambdaMax = callback.m_lambda_max;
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
