#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/fixtures/Expect.h"

#include "engine/core/Layers.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::expectNear;
using testing_support::TestWorld;

namespace {


TEST(TransformTest, ParentingKeepsOrResetsTheWorldPose) {
    TestWorld tw;
    GameObject& parent = tw.create("parent");
    parent.transform().setPositionAndRotation({10, 0, 0}, math::euler(0, 90, 0));
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& a = tw.create("a");
    a.transform().setPosition({10, 0, 5});
    a.transform().setParent(&parent.transform(), true);
    expectNear(a.transform().position(), {10, 0, 5});
    expectNear(a.transform().localPosition(), {-2.5f, 0, 0});
    expectNear(a.transform().lossyScale(), {1, 1, 1});

    GameObject& b = tw.create("b");
    b.transform().setPosition({0, 0, 1});
    b.transform().setParent(&parent.transform(), false);
    expectNear(b.transform().localPosition(), {0, 0, 1});
    expectNear(b.transform().position(), {12, 0, 0});  // forward of the parent is +X, scaled 2
    expectNear(b.transform().forward(), {1, 0, 0});

    // Moving the parent moves the children.
    parent.transform().setPosition({0, 0, 0});
    expectNear(b.transform().position(), {2, 0, 0});
    expectNear(a.transform().inverseTransformPoint(a.transform().position()), {0, 0, 0});
}

TEST(TransformTest, ReparentingToTheSameParentChangesNothingAndCyclesAreRefused) {
    TestWorld tw;
    GameObject& p = tw.create("p");
    GameObject& c = tw.create("c", &p.transform());
    const uint64_t v = c.transform().poseVersion();
    c.transform().setParent(&p.transform());
    EXPECT_EQ(c.transform().poseVersion(), v);
    p.transform().setParent(&c.transform());
    EXPECT_EQ(p.transform().parent(), nullptr);
}

TEST(TransformTest, PoseVersionMovesWithAncestors) {
    TestWorld tw;
    GameObject& p = tw.create("p");
    GameObject& c = tw.create("c", &p.transform());
    const uint64_t v = c.transform().poseVersion();
    p.transform().setPosition({1, 0, 0});
    EXPECT_GT(c.transform().poseVersion(), v);
}

// Each move made anywhere above a transform counts for it: also a second move before
// anything has read the pose the first one left stale, and a change of parent, whatever
// the new parent's own count.
TEST(TransformTest, EveryMoveCountsForTheWholeSubtreeAndPosesStayRight) {
    TestWorld tw;
    GameObject& p = tw.create("p");
    GameObject& c = tw.create("c", &p.transform());
    GameObject& g = tw.create("g", &c.transform());
    GameObject& other = tw.create("other");
    for (int i = 0; i < 5; ++i) other.transform().setLocalPosition({0, float(i), 0});  // a higher count
    GameObject& fresh = tw.create("fresh");
    c.transform().setLocalPosition({0, 1, 0});
    g.transform().setLocalPosition({0, 0, 1});
    Transform* const pt = &p.transform();
    Transform* const ct = &c.transform();
    Transform* const gt = &g.transform();
    struct Step {
        const char* what;
        std::function<void()> move;
        std::vector<Transform*> moved;  // those whose version must go up; the others keep theirs
        bool read;                      // read g's pose after the move; else the next move finds it stale
    };
    const std::vector<Step> steps = {
        {"parent", [&] { pt->setPosition({1, 0, 0}); }, {pt, ct, gt}, false},
        {"parent again, stale", [&] { pt->setPosition({2, 0, 0}); }, {pt, ct, gt}, false},
        {"child, stale", [&] { ct->setLocalPosition({0, 2, 0}); }, {ct, gt}, false},
        {"grandchild, stale", [&] { gt->setLocalRotation(math::euler(0, 90, 0)); }, {gt}, true},
        {"grandchild, read before", [&] { gt->setLocalPosition({0, 0, 3}); }, {gt}, true},
        {"parent's scale, read before", [&] { pt->setLocalScale(Vec3(2)); }, {pt, ct, gt}, false},
        {"parent's turn, stale", [&] { pt->setLocalRotation(math::euler(0, 45, 0)); }, {pt, ct, gt}, true},
        {"child under a busier parent", [&] { ct->setParent(&other.transform(), false); }, {ct, gt}, false},
        {"child under a fresh parent, stale", [&] { ct->setParent(&fresh.transform(), false); }, {ct, gt}, true},
        {"child back", [&] { ct->setParent(pt, false); }, {ct, gt}, false},
        {"child to the top, stale", [&] { ct->setParent(nullptr, true); }, {ct, gt}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before[3] = {pt->poseVersion(), ct->poseVersion(), gt->poseVersion()};
        const uint64_t epoch = Transform::poseEpoch();
        step.move();
        EXPECT_GT(Transform::poseEpoch(), epoch);
        const Transform* all[3] = {pt, ct, gt};
        for (int i = 0; i < 3; ++i) {
            const bool moved = std::find(step.moved.begin(), step.moved.end(), all[i]) != step.moved.end();
            if (moved)
                EXPECT_GT(all[i]->poseVersion(), before[i]) << all[i]->gameObject().name();
            else
                EXPECT_EQ(all[i]->poseVersion(), before[i]) << all[i]->gameObject().name();
        }
        if (!step.read) continue;
        // The world pose is what the locals make it, whatever was read or left stale.
        Mat4 expected = math::trs(gt->localPosition(), gt->localRotation(), gt->localScale());
        for (const Transform* t = ct; t != nullptr; t = t->parent())
            expected = math::trs(t->localPosition(), t->localRotation(), t->localScale()) * expected;
        expectNear(gt->position(), Vec3(expected[3]));
    }
}

// A stale transform's position, read before anything rebuilds its world pose, is the
// very value the rebuild gives (bit for bit: game state written from it, such as a wheel
// model's height, must not depend on whether someone else read the pose first).
TEST(TransformTest, AStalePositionIsExactlyTheRebuiltOne) {
    struct Case {
        const char* what;
        Vec3 parentPosition, parentScale;
        Quat parentRotation;
        Vec3 childPosition;
        Quat childRotation;
        bool grandparentMoved;  // the parent is stale too
    };
    const Case cases[] = {
        {"turned and scaled parent", {1033.37f, -2.1f, 0.3f}, {1.3f, 0.7f, 2.9f}, math::euler(13.1f, 47.3f, -3.3f),
         {0.71f, 0.33f, 1.37f}, math::euler(361.7f, 12.9f, 0), false},
        {"far from the origin", {-48123.1f, 7.77f, 9031.9f}, Vec3(1), math::euler(-0.1f, 179.9f, 0.3f),
         {-0.7131f, 0.35f, -1.3711f}, math::euler(90, 0, 0), false},
        {"stale grandparent", {3.3f, 0, -7.1f}, Vec3(0.5f), math::euler(30, 60, 90), {2.2f, -0.1f, 0.01f},
         math::identity(), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestWorld tw;
        GameObject& top = tw.create("top");
        GameObject& parent = tw.create("parent", &top.transform());
        GameObject& child = tw.create("child", &parent.transform());
        GameObject& twin = tw.create("twin", &parent.transform());
        parent.transform().setLocalPositionAndRotation(k.parentPosition, k.parentRotation);
        parent.transform().setLocalScale(k.parentScale);
        for (GameObject* o : {&child, &twin}) o->transform().setLocalPositionAndRotation(k.childPosition, k.childRotation);
        top.transform().setLocalPosition(k.grandparentMoved ? Vec3(0.1f, 0.2f, 0.3f) : Vec3(0));
        if (!k.grandparentMoved) parent.transform().localToWorld();

        const Vec3 stale = child.transform().position();   // read while stale
        twin.transform().localToWorld();                    // rebuilt in full first
        const Vec3 rebuilt = twin.transform().position();
        EXPECT_EQ(0, std::memcmp(&stale, &rebuilt, sizeof stale));
        EXPECT_EQ(child.transform().position(), stale);  // and read again the same
        // The rest of the pose is still rebuilt on demand.
        EXPECT_EQ(child.transform().rotation(), twin.transform().rotation());
        EXPECT_EQ(0, std::memcmp(&child.transform().localToWorld(), &twin.transform().localToWorld(), sizeof(Mat4)));
    }
}

// The journal lists each watched transform once per take, in the order they first moved,
// also when only an ancestor moved; unwatched and destroyed transforms leave it.
TEST(TransformTest, AMoveJournalListsWhatMovedOnce) {
    TestWorld tw;
    MoveJournal journal;
    GameObject& parent = tw.create("parent");
    GameObject& child = tw.create("child", &parent.transform());
    GameObject& other = tw.create("other");
    GameObject& gone = tw.create("gone");
    GameObject& idle = tw.create("idle");
    for (GameObject* o : {&child, &other, &gone, &idle}) o->transform().watch(journal);
    other.transform().watch(journal);  // a second record on the same transform
    int note = 0;
    other.transform().setWatchNote(journal, &note);
    child.transform().setWatchNote(journal, &note);

    auto taken = [&] {
        std::vector<std::string> names;
        journal.take([&](Transform& t) { names.push_back(t.gameObject().name()); });
        return names;
    };
    other.transform().setPosition({1, 0, 0});
    parent.transform().setPosition({0, 2, 0});
    other.transform().setPosition({2, 0, 0});
    gone.transform().setPosition({3, 0, 0});
    tw.scene().destroyImmediate(gone);
    EXPECT_EQ(taken(), (std::vector<std::string>{"other", "child"}));
    EXPECT_TRUE(journal.empty());

    other.transform().unwatch(journal);  // one watcher left
    EXPECT_EQ(other.transform().watchNote(journal), &note);
    other.transform().setPosition({4, 0, 0});
    idle.transform().setPosition({4, 0, 0});
    idle.transform().unwatch(journal);
    EXPECT_EQ(taken(), (std::vector<std::string>{"other"}));
    other.transform().unwatch(journal);
    EXPECT_EQ(other.transform().watchNote(journal), nullptr);  // the note goes with the last watcher
    other.transform().setPosition({5, 0, 0});
    EXPECT_TRUE(journal.empty());

    // Every move of an ancestor lists the child again, read in between or not.
    for (int i = 0; i < 3; ++i) {
        parent.transform().setPosition({0, float(i), 1});
        EXPECT_EQ(taken(), (std::vector<std::string>{"child"}));
    }
}

// A journal leaves what it takes stale (nobody may read it before the next move). Whatever
// is read or moved in between, the next move of the transform or of any ancestor lists it
// again, also below a stale ancestor nobody watches, and its pose then reads as that of a
// twin that was never watched.
TEST(TransformTest, ATakenTransformIsListedAgainByTheNextMoveAboveIt) {
    enum Read { Nothing, Position, TwicePosition, Pose, Middle };
    enum Mover { Top, Mid, Leaf };
    struct Case {
        const char* what;
        Read read;    // after each take
        Mover mover;  // then moved
    };
    const Case cases[] = {
        {"top moved, nothing read", Nothing, Top},
        {"top moved, position read", Position, Top},
        {"top moved, position read twice", TwicePosition, Top},
        {"top moved, whole pose read", Pose, Top},
        {"top moved, middle read", Middle, Top},
        {"middle moved, nothing read", Nothing, Mid},
        {"middle moved, position read", Position, Mid},
        {"leaf moved itself, nothing read", Nothing, Leaf},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestWorld tw;
        MoveJournal journal;
        GameObject& top = tw.create("top");
        GameObject& mid = tw.create("mid", &top.transform());
        GameObject& leaf = tw.create("leaf", &mid.transform());
        GameObject& twinTop = tw.create("twinTop");
        GameObject& twinMid = tw.create("twinMid", &twinTop.transform());
        GameObject& twinLeaf = tw.create("twinLeaf", &twinMid.transform());
        for (GameObject* o : {&mid, &twinMid}) o->transform().setLocalPositionAndRotation({0.3f, 1.1f, -2}, math::euler(0, 33, 0));
        for (GameObject* o : {&leaf, &twinLeaf}) o->transform().setLocalPosition({0.9f, -0.2f, 1.7f});
        leaf.transform().watch(journal);
        auto taken = [&] {
            int n = 0;
            journal.take([&](Transform& t) {
                EXPECT_EQ(&t, &leaf.transform());
                ++n;
            });
            return n;
        };
        for (int step = 1; step <= 4; ++step) {
            SCOPED_TRACE(step);
            const Vec3 p(0.37f * float(step), 0.1f, -1.3f * float(step));
            const Quat r = math::euler(0, 17.0f * float(step), 0);
            Transform& moved = k.mover == Top ? top.transform() : k.mover == Mid ? mid.transform() : leaf.transform();
            Transform& twin = k.mover == Top ? twinTop.transform() : k.mover == Mid ? twinMid.transform() : twinLeaf.transform();
            for (Transform* t : {&moved, &twin}) t->setPositionAndRotation(p, r);
            EXPECT_EQ(taken(), 1);
            EXPECT_EQ(taken(), 0);
            const Vec3 expected = twinLeaf.transform().position();
            Vec3 read(0);
            switch (k.read) {
                case Nothing: break;
                case Position:
                    read = leaf.transform().position();
                    EXPECT_EQ(0, std::memcmp(&expected, &read, sizeof expected));
                    break;
                case TwicePosition:
                    leaf.transform().position();
                    read = leaf.transform().position();
                    EXPECT_EQ(0, std::memcmp(&expected, &read, sizeof expected));
                    break;
                case Pose: EXPECT_EQ(leaf.transform().rotation(), twinLeaf.transform().rotation()); break;
                case Middle: EXPECT_EQ(mid.transform().position(), twinMid.transform().position()); break;
            }
        }
        EXPECT_EQ(0, std::memcmp(&leaf.transform().localToWorld(), &twinLeaf.transform().localToWorld(), sizeof(Mat4)));
    }
}

// Journals follow one transform each on its own: each lists its moves until it takes (or
// forgets) them, keeps its own note, and one leaving does not end another's watch. One
// journal more than a transform takes is refused.
TEST(TransformTest, MoveJournalsFollowOneTransformApart) {
    TestWorld tw;
    std::array<MoveJournal, Transform::kJournals + 1> journals;
    MoveJournal& first = journals[0];
    MoveJournal& second = journals[1];
    MoveJournal& spare = journals.back();
    GameObject& parent = tw.create("parent");
    GameObject& child = tw.create("child", &parent.transform());
    Transform& t = child.transform();
    for (size_t i = 0; i < Transform::kJournals; ++i) ASSERT_TRUE(t.watch(journals[i]));
    EXPECT_FALSE(t.watch(spare));
    int a = 0, b = 0;
    t.setWatchNote(first, &a);
    t.setWatchNote(second, &b);
    EXPECT_EQ(t.watchNote(first), &a);
    EXPECT_EQ(t.watchNote(second), &b);
    EXPECT_EQ(t.watchNote(spare), nullptr);

    auto count = [](MoveJournal& j) {
        int n = 0;
        j.take([&](Transform&) { ++n; });
        return n;
    };
    parent.transform().setPosition({1, 0, 0});
    EXPECT_EQ(count(first), 1);
    // Taken by the first journal, it is still listed in the second, once.
    parent.transform().setPosition({2, 0, 0});
    EXPECT_EQ(count(second), 1);
    EXPECT_EQ(count(first), 1);
    EXPECT_TRUE(spare.empty());
    // Forgotten, it is listed again by its own next move.
    t.setPosition({0, 3, 0});
    second.forget();
    EXPECT_TRUE(second.empty());
    t.setPosition({0, 4, 0});
    EXPECT_EQ(count(second), 1);

    t.unwatch(first);
    EXPECT_EQ(t.watchNote(first), nullptr);
    EXPECT_EQ(t.watchNote(second), &b);
    // The freed slot takes the refused journal.
    EXPECT_TRUE(t.watch(spare));
    for (MoveJournal& j : journals) j.take([](Transform&) {});
    t.setPosition({0, 1, 0});
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(count(second), 1);
    EXPECT_EQ(count(spare), 1);
    // Destroyed, it leaves every journal that listed it.
    t.setPosition({0, 2, 0});
    tw.scene().destroyImmediate(child);
    EXPECT_EQ(count(second), 0);
    EXPECT_EQ(count(spare), 0);
}

TEST(TransformTest, FindsChildrenByNameAndPath) {
    TestWorld tw;
    GameObject& car = tw.create("car");
    GameObject& body = tw.create("body", &car.transform());
    GameObject& seat = tw.create("seat", &body.transform());
    EXPECT_EQ(car.transform().find("body/seat"), &seat.transform());
    EXPECT_EQ(car.transform().find("seat"), nullptr);
    EXPECT_EQ(car.transform().findDeep("seat"), &seat.transform());
    EXPECT_EQ(seat.transform().root(), &car.transform());
    EXPECT_TRUE(seat.transform().isChildOf(car.transform()));
}

TEST(TransformTest, LookAtAndRotateAround) {
    TestWorld tw;
    GameObject& o = tw.create();
    o.transform().lookAt({5, 0, 0});
    expectNear(o.transform().forward(), {1, 0, 0});
    o.transform().lookAt(o.transform().position());  // no direction: unchanged
    expectNear(o.transform().forward(), {1, 0, 0});
    o.transform().setPosition({0, 0, 1});
    o.transform().rotateAround({0, 0, 0}, {0, 1, 0}, 90);
    expectNear(o.transform().position(), {1, 0, 0});
}

TEST(LayersTest, NamesAndMasks) {
    EXPECT_EQ(Layers::nameToLayer("Default"), 0);
    EXPECT_EQ(Layers::nameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(Layers::nameToLayer("No Such Layer"), -1);
    EXPECT_EQ(Layers::nameToLayer(""), -1);
    EXPECT_TRUE(Layers::define(30, "Test Layer"));
    EXPECT_FALSE(Layers::define(31, "Test Layer")) << "a name names one layer";
    EXPECT_FALSE(Layers::define(32, "Out Of Range"));
    EXPECT_EQ(Layers::nameToLayer("Test Layer"), 30);
    EXPECT_EQ(Layers::layerToName(30), "Test Layer");
    EXPECT_EQ(Layers::mask({"Default", "Test Layer", "No Such Layer"}), (1u << 0) | (1u << 30));
    EXPECT_EQ(Layers::defaultRaycastMask() & (1u << 2), 0u) << "rays skip Ignore Raycast";
    EXPECT_NE(Layers::defaultRaycastMask() & 1u, 0u);
}

}  // namespace
