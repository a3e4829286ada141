#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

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
        QueryTrees::aimAlong(ours, from, to);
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
        // A slope too steep for its inverse (infinite), which the trees' own walk answers.
        s.expectSameWalk(btVector3(0, from.y(), from.z()), btVector3(1e-39f, -5, from.z()), none);
    }
}

TEST(QueryTrees, RaysAndSweepsMeetWhatTheLibrarysWalkMeetsInItsOrder) {
    struct Case {
        const char* what;
        int count;
    };
    // A tree of one leaf, of a few (nodes short of four children), the solid city's and the
    // bodies'.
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

// The library's step turns a moving leaf that has kept still into a fixed one with its box
// made tight (a moving leaf's box has a margin round it): the trees must take those boxes
// again after the step, like the boxes of what the step moved, or a ray passing through the
// margin would still meet the object.
TEST(QueryTrees, AfterTheLibrarysStepTheTreesHoldTheBroadphaseBoxes) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setForceUpdateAllAabbs(false);  // as the physics world: sleeping objects keep their boxes
    QueryTrees trees;
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < 24; ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(float(i % 6) * 3, 0, float(i / 6) * 3)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->forceActivationState(ISLAND_SLEEPING);  // as the world's statics: the step leaves their boxes
        world.addCollisionObject(o.get());
        trees.file(*o, QueryTrees::kSolid);
        objects.push_back(std::move(o));
    }
    auto step = [&] {
        trees.noteMoving(broadphase);
        world.stepSimulation(0.02f, 0, 0.02f);
        trees.syncMoving(broadphase);
    };
    step();
    step();
    // Every other one moved by hand twice (its leaf moving from the first move, its box with
    // a margin from the second), then left still.
    for (int move = 0; move < 2; ++move)
        for (size_t i = 0; i < objects.size(); i += 2) {
            btTransform& at = objects[i]->getWorldTransform();
            at.setOrigin(at.getOrigin() + btVector3(0, 0.1f, 0));
            world.updateSingleAabb(objects[i].get());
            trees.sync(*objects[i]);
        }
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        step();
        // Rays along x just over the raised boxes, within the margin a moving leaf's box has.
        for (int row = 0; row < 4; ++row)
            for (float above : {0.0f, 0.01f, 0.02f, 0.04f}) {
                const btVector3 from(-2, 0.7f + above, float(row) * 3), to(20, 0.7f + above, float(row) * 3);
                Visits visits;
                QueryTrees::aimAlong(visits, from, to);
                trees.rayTest(QueryTrees::bit(QueryTrees::kSolid), from, to, visits);
                std::vector<const btCollisionObject*> expected;
                for (const auto& o : objects) {
                    const btDbvtVolume box = boxOf(*o);
                    const btVector3 bounds[2] = {box.Mins(), box.Maxs()};
                    btScalar t = 1;
                    if (btRayAabb2(from, visits.m_rayDirectionInverse, visits.m_signs, bounds, t, 0, visits.m_lambda_max))
                        expected.push_back(o.get());
                }
                std::vector<const btCollisionObject*> seen = visits.seen;
                auto byIndex = [&](const btCollisionObject* a, const btCollisionObject* b) {
                    auto at = [&](const btCollisionObject* x) {
                        return std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.get() == x; });
                    };
                    return at(a) < at(b);
                };
                std::sort(seen.begin(), seen.end(), byIndex);
                std::sort(expected.begin(), expected.end(), byIndex);
                EXPECT_EQ(seen, expected) << "row " << row << ", " << above << " m above";
            }
    }
    for (const auto& o : objects) world.removeCollisionObject(o.get());
    trees.clear();
}

}  // namespace
