#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "engine/physics/QueryTrees.h"

using namespace engine::physics_detail;

namespace {

// The broadphase box of an object, which the query trees hold.
btDbvtVolume boxOf(const btCollisionObject& o) {
    return static_cast<const btDbvtProxy*>(o.getBroadphaseHandle())->leaf->volume;
}

// The objects a walk hands out, in order.
struct Visits : btBroadphaseRayCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        seen.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*> seen;
};
struct NodeVisits : btDbvt::ICollide {
    void Process(const btDbvtNode* leaf) override { seen.push_back(static_cast<const btCollisionObject*>(leaf->data)); }
    std::vector<const btCollisionObject*> seen;
};

// Boxes strewn over a block of the street, filed in the query trees and, box for box, in a
// tree of the library's own that the same changes are made to: both trees keep the same
// shape, so the library's walk of its tree says which objects a query must meet, in order.
class Strewn {
public:
    explicit Strewn(int count, int tree) : tree_(tree) {
        std::mt19937 random{uint32_t(count)};
        std::uniform_real_distribution<float> across(-60, 60), up(0, 12), size(0.2f, 6);
        for (int i = 0; i < count; ++i) {
            auto shape = std::make_unique<btBoxShape>(btVector3(size(random), size(random), size(random)));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shape.get());
            o->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), across(random)),
                                             btVector3(across(random), up(random), across(random))));
            world_.addCollisionObject(o.get());
            trees_.file(*o, tree);
            reference_.push_back(ref_.insert(boxOf(*o), o.get()));
            shapes_.push_back(std::move(shape));
            objects_.push_back(std::move(o));
        }
    }
    ~Strewn() {
        for (auto& o : objects_)
            if (o->getBroadphaseHandle() != nullptr) world_.removeCollisionObject(o.get());
        trees_.clear();
        ref_.clear();
    }

    // Moves every `every`th object (the broadphase grows a moving box), and each tree follows.
    void move(int every, const btVector3& by) {
        for (size_t i = 0; i < objects_.size(); i += size_t(every)) {
            btCollisionObject& o = *objects_[i];
            if (o.getBroadphaseHandle() == nullptr) continue;
            o.getWorldTransform().setOrigin(o.getWorldTransform().getOrigin() + by);
            world_.updateSingleAabb(&o);
            trees_.sync(o);
            btDbvtVolume box = boxOf(o);
            if (NotEqual(box, reference_[i]->volume)) ref_.update(reference_[i], box);
        }
    }
    void remove(int every) {
        for (size_t i = 1; i < objects_.size(); i += size_t(every)) {
            trees_.remove(*objects_[i]);
            ref_.remove(reference_[i]);
            world_.removeCollisionObject(objects_[i].get());
        }
    }
    // Files the first object under another tree and back.
    void refileFirst() {
        trees_.file(*objects_[0], tree_ + 1);
        trees_.file(*objects_[0], tree_);
        ref_.remove(reference_[0]);
        reference_[0] = ref_.insert(boxOf(*objects_[0]), objects_[0].get());
    }

    // Expects the query trees to hand out what the library's walk does, for the segment
    // from..to with boxes grown by grow (a swept shape's box about its centre).
    void expectSameWalk(const btVector3& from, const btVector3& to, const btVector3& grow) {
        Visits ours;
        const btVector3 span = to - from;
        const btVector3 dir = span.fuzzyZero() ? btVector3(0, 0, 0) : span.normalized();
        for (int i = 0; i < 3; ++i) {
            ours.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            ours.m_signs[i] = ours.m_rayDirectionInverse[i] < 0;
        }
        ours.m_lambda_max = dir.dot(span);
        trees_.rayTest(QueryTrees::bit(tree_), from, to, ours, -grow, grow);
        NodeVisits library;
        btAlignedObjectArray<const btDbvtNode*> stack;
        ref_.rayTestInternal(ref_.m_root, from, to, ours.m_rayDirectionInverse, ours.m_signs, ours.m_lambda_max,
                             -grow, grow, stack, library);
        EXPECT_EQ(ours.seen, library.seen);
        met_ += library.seen.size();
    }
    size_t met() const { return met_; }

private:
    int tree_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
    QueryTrees trees_;
    btDbvt ref_;
    std::vector<btDbvtNode*> reference_;
    std::vector<std::unique_ptr<btBoxShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    size_t met_ = 0;
};

// Segments across the block: long and short, along the axes (no slope on one or two of
// them), from inside boxes, of no length, and swept with a grown box.
void expectSameWalks(Strewn& s) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-70, 70), up(-2, 14);
    const btVector3 none(0, 0, 0), sphere(0.4f, 0.4f, 0.4f);
    for (int i = 0; i < 150; ++i) {
        const btVector3 from(across(random), up(random), across(random));
        const btVector3 to(across(random), up(random), across(random));
        s.expectSameWalk(from, to, i % 3 == 0 ? sphere : none);
        s.expectSameWalk(from, from + (to - from) * 0.05f, none);
        s.expectSameWalk(from, btVector3(to.x(), from.y(), from.z()), none);
        s.expectSameWalk(from, btVector3(from.x(), -5, from.z()), i % 2 == 0 ? sphere : none);
        s.expectSameWalk(from, from, sphere);
    }
}

TEST(QueryTrees, RaysAndSweepsMeetWhatTheLibrarysWalkMeetsInItsOrder) {
    struct Case {
        const char* what;
        int count;
    };
    // Small trees (the solid city's) are tested box by box, in blocks of four and the rest
    // one by one; bigger ones (the bodies', the way points' triggers) are walked.
    const Case cases[] = {{"one box", 1}, {"a few, not a multiple of four", 7}, {"the solid city's", 63},
                          {"the bodies'", 258}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strewn s(c.count, QueryTrees::kMoving);
        expectSameWalks(s);
        {
            SCOPED_TRACE("after moves");
            s.move(3, btVector3(0.5f, 0, -0.3f));
            s.move(5, btVector3(-20, 1, 7));
            expectSameWalks(s);
        }
        {
            SCOPED_TRACE("after removals and refiling");
            s.remove(4);
            s.refileFirst();
            expectSameWalks(s);
        }
        EXPECT_GT(s.met(), size_t(c.count));  // the segments do meet boxes
    }
}

}  // namespace
