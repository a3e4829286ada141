#include "engine/physics/QueryTrees.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

namespace {

// The box of the object's leaf in the library's broadphase (grown there for moving objects).
btDbvtVolume broadphaseBox(const btCollisionObject& o) {
    return static_cast<const btDbvtProxy*>(o.getBroadphaseHandle())->leaf->volume;
}

struct Visit : btDbvt::ICollide {
    explicit Visit(btBroadphaseRayCallback& cb) : callback(cb) {}
    void Process(const btDbvtNode* leaf) override {
        callback.process(static_cast<btCollisionObject*>(leaf->data)->getBroadphaseHandle());
    }
    btBroadphaseRayCallback& callback;
};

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

void QueryTrees::rayTest(uint64_t trees, const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
    Visit visit(callback);
    for (int t = 0; t < kCount; ++t) {
        const btDbvt& tree = trees_[size_t(t)];
        if ((trees & bit(t)) == 0 || tree.m_root == nullptr) continue;
        tree.rayTestInternal(tree.m_root, from, to, callback.m_rayDirectionInverse, callback.m_signs,
                             callback.m_lambda_max, aabbMin, aabbMax, stack_, visit);
    }
}

}  // namespace engine::physics_detail
