/*
 * Exercises way points chained under a path object: how they get their names, links, end flags,
 * travel mode and junction side. Each test builds a small object tree in a TestWorld and then runs
 * one trigger, which is creation itself, a world step that runs start, or onDrawGizmos for the
 * editor pass. The results are read back from public fields of the Node components, from object
 * names and from the captured log. Links that creation looks at are set inside a single scene
 * build call, because creation runs when that call ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/traffic/Node.h"
#include "game/traffic/SortPaths.h"
#include "game/traffic/SortWays.h"
#include "game/traffic/VehiclePath.h"
#include "game/traffic/WaysControl.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using game::Node;
using game::VehiclePath;
using game::WaysControl;

namespace {

class WayPointGraphTest : public ::testing::Test {
protected:
    // Messages logged once are remembered beyond a single test, so the memory is cleared here;
    // otherwise an earlier test could use up a message that a later one counts.
    void SetUp() override { Log::resetOnce(); }

    // A path object with children of the given names, each with a Node unless its name is
    // in `bare`; built in one scope, so creation runs once everything is in place.
    struct Path {
        VehiclePath* path = nullptr;
        std::vector<GameObject*> children;
        // Dereferences the component unchecked, so a child named in `bare` may be asked for only
        // after an editor pass has given it a Node.
        Node& node(size_t i) const { return *children[i]->getComponent<Node>(); }
    };
    // The children are made in the order of `names` and stored in that order, so an index stays a
    // position along the path even after the editor pass renames the objects.
    Path makePath(const std::string& name, const std::vector<std::string>& names,
                  const std::vector<std::string>& bare = {}) {
        return tw.scene().build([&] {
            Path p;
            GameObject& o = tw.create(name);
            p.path = &o.addComponent<VehiclePath>();
            for (const std::string& n : names) {
                GameObject& c = tw.create(n, &o.transform());
                if (std::find(bare.begin(), bare.end(), n) == bare.end()) c.addComponent<Node>();
                p.children.push_back(&c);
            }
            return p;
        });
    }
    // Reads the names from the live objects, so a call after a pass shows the renamed children and
    // not the names given to makePath.
    std::vector<std::string> names(const Path& p) const {
        std::vector<std::string> out;
        for (GameObject* c : p.children) out.push_back(c->name());
        return out;
    }

    testing_support::TestWorld tw;
};

TEST_F(WayPointGraphTest, EditorPassNumbersLinksAndMarksTheChildren) {
    // Only "7" is out of sequence. The pass names children by position counted from 1, so the
    // second child becomes "2" while the other two keep their names.
    Path p = makePath("Main Street", {"1", "7", "3"});
    p.path->pathColor = Vec4(0.2f, 0.4f, 0.6f, 1);
    p.path->onDrawGizmos();
    EXPECT_EQ(names(p), (std::vector<std::string>{"1", "2", "3"}));
    // Links are looked up by name: the first child looked for "2" before the second was
    // renamed, so it is linked on the next pass.
    EXPECT_FALSE(p.node(0).nextNode);
    // The third child was already called "3" when the second looked for it, so this link is made
    // in the first pass.
    EXPECT_EQ(p.node(1).nextNode.get(), p.children[2]);
    p.path->onDrawGizmos();
    for (size_t i = 0; i < 3; ++i) {
        const Node& n = p.node(i);
        EXPECT_EQ(n.parentPath, "Main Street");
        EXPECT_EQ(n.nodeColor, Vec4(0.2f, 0.4f, 0.6f, 1));
        EXPECT_EQ(n.firistNode, i == 0) << i;
        EXPECT_EQ(n.lastNode, i == 2) << i;
        EXPECT_EQ(n.previousNode.get(), i > 0 ? p.children[i - 1] : nullptr) << i;
        EXPECT_EQ(n.nextNode.get(), i < 2 ? p.children[i + 1] : nullptr) << i;
    }
}

TEST_F(WayPointGraphTest, EditorPassKeepsGoodNamesAndTheLinksOfTheEnds) {
    Path p = makePath("P", {"1", "2", "3"});
    GameObject& junction = tw.create("Junction");
    GameObject& other = tw.create("Other");
    // The outer links of both ends lead to objects that are not children of the path. The pass has
    // no sibling to put there and must leave them as they were set.
    p.node(0).previousNode = junction;
    p.node(2).nextNode = other;
    p.path->onDrawGizmos();
    EXPECT_EQ(names(p), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(p.node(0).previousNode.get(), &junction);
    EXPECT_EQ(p.node(2).nextNode.get(), &other);
}

// In a path with one child, index 0 is both ends. The first flag wins and the last flag stays off,
// so code that looks for the last way point finds none here.
TEST_F(WayPointGraphTest, ASingleWayPointIsFirstAndNotLast) {
    Path p = makePath("P", {"9"});
    p.path->onDrawGizmos();
    EXPECT_EQ(p.children[0]->name(), "1");
    EXPECT_TRUE(p.node(0).firistNode);
    EXPECT_FALSE(p.node(0).lastNode);
}

TEST_F(WayPointGraphTest, AChildWithoutANodeGetsOneAndItsSettingsOnTheNextPass) {
    Path p = makePath("P", {"1", "x", "3"}, {"x"});
    // This pass renames the middle child and adds the missing Node, but leaves the new component's
    // fields at their defaults; the second pass finds it and fills in the path name and both
    // links.
    p.path->onDrawGizmos();
    EXPECT_EQ(p.children[1]->name(), "2");
    ASSERT_NE(p.children[1]->getComponent<Node>(), nullptr);
    EXPECT_EQ(p.node(1).parentPath, "");
    p.path->onDrawGizmos();
    EXPECT_EQ(p.node(1).parentPath, "P");
    EXPECT_EQ(p.node(1).previousNode.get(), p.children[0]);
    EXPECT_EQ(p.node(1).nextNode.get(), p.children[2]);
}

TEST_F(WayPointGraphTest, CreationTellsOnWhichSideTheJunctionLies) {
    LogCapture log;
    tw.scene().build([&] {
        GameObject& junction = tw.create("Junction");
        junction.addComponent<WaysControl>();
        GameObject& a = tw.create("1");
        GameObject& b = tw.create("2");
        GameObject& c = tw.create("3");
        Node& na = a.addComponent<Node>();
        Node& nb = b.addComponent<Node>();
        Node& nc = c.addComponent<Node>();
        na.previousNode = junction, na.nextNode = b;  // an inner way point
        nb.previousNode = a, nb.nextNode = junction;  // the end at a junction
        nc.parentPath = "Side Street";                // no links at all
        return 0;
    });
    // The states tell the two ends apart by where the next link leads: "1" goes on to another way
    // point and reads PreviousPoint, "2" runs into the junction and reads NextPoint, and "3",
    // without links, stays empty.
    EXPECT_EQ(tw.scene().find("1")->getComponent<Node>()->nodeState, "PreviousPoint");
    EXPECT_EQ(tw.scene().find("2")->getComponent<Node>()->nodeState, "NextPoint");
    EXPECT_EQ(tw.scene().find("3")->getComponent<Node>()->nodeState, "");
    // Both lines come from way point "3", one for each missing link with the previous one first;
    // the two linked way points log nothing. The text joins parentPath and the object's name,
    // which is why parentPath is set before creation runs.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("previousNode is missing on : Side Street Node 3"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("NextNode is missing on : Side Street Node 3"), std::string::npos);
}

// No junction is involved here: both links lead to a plain way point. The state is still filled in
// and does not stay empty as it does without links.
TEST_F(WayPointGraphTest, AWayPointLinkedToAnotherPathIsOnThePreviousSide) {
    tw.scene().build([&] {
        GameObject& a = tw.create("1");
        GameObject& elsewhere = tw.create("4");
        elsewhere.addComponent<Node>();
        Node& n = a.addComponent<Node>();
        n.previousNode = elsewhere;
        n.nextNode = elsewhere;
        return 0;
    });
    EXPECT_EQ(tw.scene().find("1")->getComponent<Node>()->nodeState, "PreviousPoint");
}

TEST_F(WayPointGraphTest, APathTakesTheModeOfItsFirstWayPointAtStart) {
    struct Case {
        int wayMode;          // mode number of the junction way at the first way point; -1: no junction
        const char* expected;
    };
    // Mode number 1 gives TwoWay, while 0 and 2 both give OnWay. With -1 no junction is made, so
    // the first way point's own OneWay is what spreads.
    for (const Case c : {Case{1, "TwoWay"}, Case{0, "OnWay"}, Case{2, "OnWay"}, Case{-1, "OneWay"}}) {
        // A fresh world for each case keeps the way points and the junction of the previous case
        // out of the scene.
        testing_support::TestWorld world;
        Path p;
        world.scene().build([&] {
            GameObject& o = world.create("P");
            p.path = &o.addComponent<VehiclePath>();
            for (const char* n : {"1", "2", "3"}) {
                GameObject& child = world.create(n, &o.transform());
                child.addComponent<Node>().mode = "OnWay";
                p.children.push_back(&child);
            }
            // The first way point starts out unlike the others, so in the -1 case OneWay on the
            // second and third can only have been copied from it.
            p.node(0).mode = "OneWay";
            if (c.wayMode >= 0) {
                auto& j = world.create("Junction").addComponent<WaysControl>();
                // The mode belongs to the way of the same number: way2Mode applies because way2
                // refers to the first way point.
                j.way2 = *p.children[0];
                j.way2Mode = c.wayMode;
                j.ways = 2;
            }
            return 0;
        });
        world.step();
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(p.node(i).mode, c.expected) << c.wayMode << " at " << i;
    }
}

TEST_F(WayPointGraphTest, AChildWithoutANodeStopsTheModeCopyThere) {
    LogCapture log;
    // The copy starts from the first child and reaches the bare second one, so the third keeps
    // OnWay although the first says TwoWay. The stop leaves one log entry naming VehiclePath.
    Path p = makePath("P", {"1", "2", "3"}, {"2"});
    p.node(0).mode = "TwoWay";
    p.node(2).mode = "OnWay";
    tw.step();
    EXPECT_EQ(p.node(2).mode, "OnWay");
    EXPECT_EQ(log.count("VehiclePath"), 1);
}

TEST_F(WayPointGraphTest, AWayPointNumberIsItsNameReadAsADecimal) {
    struct Case {
        const char* name;
        int number;  // -1: not a number
    };
    LogCapture log;
    int bad = 0;
    // Leading zeros are accepted, so "007" is 7, but a sign, a space, a trailing letter or an
    // empty name is not. "1234567890" is refused although it would fit in a 32-bit int.
    for (const Case c : {Case{"1", 1}, Case{"12", 12}, Case{"007", 7}, Case{"A", -1}, Case{"", -1},
                         Case{"-1", -1}, Case{"2b", -1}, Case{" 3", -1}, Case{"1234567890", -1}}) {
        Node& n = tw.create(c.name).addComponent<Node>();
        const std::optional<int> got = n.number();
        if (c.number < 0) {
            EXPECT_FALSE(got) << '"' << c.name << '"';
            ++bad;
        } else {
            EXPECT_EQ(got, c.number) << c.name;
        }
        n.number();  // asked again: reported once only
    }
    // Six of the nine names are refused and each is asked for twice, so twelve failing calls must
    // leave six messages.
    EXPECT_EQ(log.count("has no number for a name"), bad);
}

// Each child is named by its position with a fixed prefix, whatever it was called before: "Main"
// in second place becomes "Path-2", "Path-9" in third becomes "Path-3", and the two equal "Way-2"
// names become "Way-1" and "Way-2".
TEST_F(WayPointGraphTest, GroupingHelpersNumberTheirChildren) {
    GameObject& paths = tw.create("Paths");
    GameObject& ways = tw.create("Junctions");
    auto& sortPaths = paths.addComponent<game::SortPaths>();
    auto& sortWays = ways.addComponent<game::SortWays>();
    for (const char* n : {"Path-1", "Main", "Path-9"}) tw.create(n, &paths.transform());
    for (const char* n : {"Way-2", "Way-2"}) tw.create(n, &ways.transform());
    sortPaths.onDrawGizmos();
    sortWays.onDrawGizmos();
    std::vector<std::string> got;
    for (Transform* t : paths.transform().children()) got.push_back(t->gameObject().name());
    for (Transform* t : ways.transform().children()) got.push_back(t->gameObject().name());
    EXPECT_EQ(got, (std::vector<std::string>{"Path-1", "Path-2", "Path-3", "Way-1", "Way-2"}));
}

TEST_F(WayPointGraphTest, MarkersTurnAWayPointToFaceBackFromItsNextOne) {
    GameObject& a = tw.create("1");
    GameObject& b = tw.create("2");
    a.transform().setPosition(Vec3(0, 0, 0));
    b.transform().setPosition(Vec3(10, 3, 0));  // the height difference is ignored
    Node& n = a.addComponent<Node>();
    n.nextNode = b;
    n.onDrawGizmos();
    // The direction runs from the next way point to this one with the height dropped: (0 - 10, 0,
    // 0 - 0) normalised is (-1, 0, 0). With the height kept, y would be about -0.29.
    const Vec3 f = a.transform().forward();
    EXPECT_NEAR(f.x, -1, 1e-5f);
    EXPECT_NEAR(f.y, 0, 1e-5f);
    EXPECT_NEAR(f.z, 0, 1e-5f);
    // Once turned, drawing again moves nothing (the physics world sees no change).
    const uint64_t version = a.transform().poseVersion();
    n.onDrawGizmos();
    EXPECT_EQ(a.transform().poseVersion(), version);
}

}  // namespace
