#pragma once

// Private to engine/physics: the trees that rays and sweeps walk.

#include <array>
#include <cstdint>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

// The world's collision objects once more, for rays and sweeps, in trees by what they are:
// solid colliders without a body, bodies and what rides on them, and triggers by layer. A
// query walks only the trees that can hold what it may hit: the city's way-point triggers
// are most of the world's objects, and a ray that ignores triggers or their layer no longer
// passes them. Each leaf holds the same box as the object's leaf in the library's
// broadphase, so a query meets the same objects as a walk of the broadphase would.
class QueryTrees {
public:
    static constexpr int kSolid = 0;    // colliders without a body, not triggers
    static constexpr int kMoving = 1;   // bodies, and the colliders that ride on them
    static constexpr int kTrigger = 2;  // triggers, one tree per layer from here
    static constexpr int kCount = kTrigger + 32;
    static constexpr uint64_t bit(int tree) { return uint64_t(1) << tree; }
    // The trees a query with this layer mask needs, with or without triggers.
    static constexpr uint64_t treesFor(uint32_t mask, bool triggers) {
        return bit(kSolid) | bit(kMoving) | (triggers ? uint64_t(mask) << kTrigger : 0);
    }

    QueryTrees() = default;
    QueryTrees(const QueryTrees&) = delete;
    QueryTrees& operator=(const QueryTrees&) = delete;
    ~QueryTrees() { clear(); }

    // Files an object that is in the broadphase under `tree`, or moves it there.
    void file(btCollisionObject& o, int tree);
    void remove(btCollisionObject& o);  // nothing if it is not filed
    // Takes the object's broadphase box again, after the library updated it.
    void sync(btCollisionObject& o);
    // Around the library's step: the broadphase changes the boxes of the leaves it holds as
    // moving (those it updated lately), and of the leaves it turns from moving to fixed,
    // which were moving before the step. noteMoving lists the moving ones before the step;
    // syncMoving then takes the boxes again of those and of the moving ones after it, in
    // the order of their leaves here (the order the trees were always updated in).
    void noteMoving(const btDbvtBroadphase& broadphase);
    void syncMoving(const btDbvtBroadphase& broadphase);
    void clear();

    // Sets up the segment's data in the callback (direction inverse, signs, length) for the
    // trees' box tests, as the library's own walks do before they walk.
    static void aimAlong(btBroadphaseRayCallback& callback, const btVector3& from, const btVector3& to);

    // Walks the trees in `trees` (a set of bits) with the segment from..to, each box grown
    // by aabbMin..aabbMax (the swept shape's box about its centre; zero for a ray), and
    // hands every object whose box it meets to the callback.
    void rayTest(uint64_t trees, const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0));

private:
    // A tree once more, four boxes to a node side by side so that one step of a walk tests
    // them together, made again after the tree changed (the bodies' after each step, when it
    // is first walked). A node's children are its tree node's children's children (a child
    // that is a leaf stands for itself), in the order the library's walk meets them: a
    // node's box holds its children's, so the segment meets every box above a leaf whose box
    // it meets, and a walk of these hands out the same objects in the same order.
    struct Wide {
        struct Node {
            float min[3][4], max[3][4];  // the children's boxes by axis
            int32_t child[4];            // >= 0: a node; < 0: ~the object's place in objects
            int count = 0;               // children in use, from the first
        };
        std::vector<Node> nodes;  // nodes[0] is the root
        std::vector<btCollisionObject*> objects;
        size_t stack = 0;  // the most a walk's stack holds
        bool stale = true;
    };
    struct Leaf {
        btCollisionObject* object = nullptr;
        btDbvtNode* node = nullptr;
        int tree = -1;
    };
    // The object's leaf index is kept in its user index 2 (-1: not filed).
    Leaf* leafOf(const btCollisionObject& o);
    void listMoving(const btDbvtBroadphase& broadphase);  // marks the moving leaves in moving_
    void changed(int tree);  // after the tree's leaves or boxes changed
    void widen(int tree);
    int32_t widen(Wide& wide, const btDbvtNode& node, size_t depth);
    // The walks of rayTest: of the wide tree, and of the tree itself (for a segment with an
    // infinite slope, whose box tests the wide walk's would not give alike).
    template <bool Grown>
    void walkWide(int tree, const btVector3& from, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                  const btVector3& aabbMax, btScalar lambdaMax);
    void walkTree(int tree, const btVector3& from, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                  const btVector3& aabbMax, btScalar lambdaMax);

    std::array<btDbvt, kCount> trees_;
    std::array<Wide, kCount> wide_;
    uint64_t filled_ = 0;  // a bit for each tree that holds leaves
    std::vector<Leaf> leaves_;
    std::vector<int> free_;
    std::vector<uint64_t> moving_;  // a bit for each leaf whose box may change in the step
    std::vector<const btDbvtNode*> stack_ = std::vector<const btDbvtNode*>(btDbvt::DOUBLE_STACKSIZE);
    std::vector<int32_t> wideStack_;
};

}  // namespace engine::physics_detail
