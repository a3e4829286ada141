/*
 * Walks crowd agents over small built meshes and checks where they get to, what they report on the
 * way and how they take interference from outside. Most tests start from a fixture whose ground is
 * already built, add agents, ask for a destination and then step the world. A request is planned
 * during a later step and not inside setDestination, so path details are read after at least one
 * step. An agent has two positions, the simulated nextPosition and the transform of its object,
 * and several tests hold one against the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Scene.h"
#include "tests/engine/navigation/GridCity.h"
#include "tests/engine/navigation/NavFixture.h"

using namespace engine;
using testing_support::NavWorld;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Leaves y out, because goals are given at y = 0 while the mesh need not lie exactly there: (0,
// 0.1, 0) and (3, 0, 4) count as 5 apart.
float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

struct AgentOnGround : ::testing::Test {
    NavWorld w;
    void SetUp() override {
        w.ground({0, 0, 0}, 30, 30);
        w.build();
    }
};

TEST_F(AgentOnGround, ReachesItsDestinationWithinTheStoppingDistance) {
    for (const float stopping : {0.0f, 2.0f}) {
        SCOPED_TRACE(stopping);
        NavMeshAgent& a = w.agent({-10, 0, -10});
        a.stoppingDistance = stopping;
        ASSERT_TRUE(a.isOnNavMesh());
        const Vec3 goal(10, 0, 8);
        ASSERT_TRUE(a.setDestination(goal));
        EXPECT_TRUE(a.pathPending());
        w.tw.step();
        EXPECT_FALSE(a.pathPending());
        EXPECT_TRUE(a.hasPath());
        EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::Complete);
        const float start = a.remainingDistance();
        EXPECT_NEAR(start, glm::distance(Vec3(-10, 0, -10), goal), 0.5f);
        float last = start;
        int rises = 0;
        const bool arrived = w.runUntil(
            [&] {
                // last still holds the previous frame's value here, so this counts the frames in
                // which the distance grew; a rise of up to 1 mm passes as rounding.
                rises += a.remainingDistance() > last + 1e-3f;
                last = a.remainingDistance();
                // Both halves are needed: an agent may be inside the stopping distance and still
                // want to move. For a stopping distance of 0 the first half holds only once the
                // remaining distance is no longer above 0.
                return a.remainingDistance() <= a.stoppingDistance && glm::length(a.desiredVelocity()) < 0.1f;
            },
            20);
        ASSERT_TRUE(arrived) << "remaining " << a.remainingDistance();
        EXPECT_EQ(rises, 0);
        EXPECT_NEAR(flatDistance(a.transform().position(), goal), stopping, 0.1f);
        // It stays standing there.
        w.tw.step(30);
        EXPECT_LT(glm::length(a.velocity()), 0.05f);
        EXPECT_NEAR(flatDistance(a.transform().position(), goal), stopping, 0.1f);
        // Both rounds share one world, so this agent has to go before the next is placed on the
        // same start, or the two would get in each other's way.
        w.tw.scene().destroyImmediate(a.gameObject());
    }
}

TEST_F(AgentOnGround, WalksAtItsSpeedAndFacesWhereItGoes) {
    NavMeshAgent& a = w.agent({-10, 0, 0});
    a.speed = 2;
    a.setDestination({10, 0, 0});
    // At 2 m/s the agent covers at most 4 of its 20 m, so it is measured at full speed, after
    // speeding up and before slowing for the goal.
    w.tw.run(2);
    EXPECT_NEAR(glm::length(a.velocity()), 2, 0.05f);
    EXPECT_NEAR(glm::length(a.desiredVelocity()), 2, 0.05f);
    EXPECT_GT(glm::dot(a.transform().forward(), math::kRight), 0.99f);
    EXPECT_EQ(a.transform().position(), a.nextPosition());
}

TEST_F(AgentOnGround, UpdateFlagsLeaveTheObjectAlone) {
    NavMeshAgent& a = w.agent({-10, 0, 0});
    a.updatePosition = false;
    a.updateRotation = false;
    const Vec3 placed = a.transform().position();  // put on the mesh when it was added
    EXPECT_NEAR(placed.y, 0, 0.15f);
    const Quat turned = math::euler(0, 180, 0);
    a.transform().setRotation(turned);
    a.setDestination({10, 0, 0});
    w.tw.run(1);
    EXPECT_GT(a.nextPosition().x, -9);
    EXPECT_EQ(a.transform().position(), placed);
    EXPECT_LT(math::angle(a.transform().rotation(), turned), 1e-3f);
}

TEST_F(AgentOnGround, BadOrOffMeshRequestsChangeNothing) {
    NavMeshAgent& a = w.agent({0, 0, 0});
    const Vec3 placed = a.transform().position();
    struct Case {
        const char* name;
        Vec3 target;
    };
    // The ground ends at x = 15, so 100 is far outside; the last case is over the mesh in x and z
    // and fails by its height alone.
    const Case cases[] = {{"NaN", {kNaN, 0, 0}}, {"off the mesh", {100, 0, 0}}, {"high above", {0, 40, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(a.setDestination(c.target));
        EXPECT_FALSE(a.warp(c.target));
        EXPECT_FALSE(a.pathPending());
    }
    w.tw.step(10);
    EXPECT_EQ(a.transform().position(), placed);
    EXPECT_TRUE(math::isFinite(a.velocity()));
    EXPECT_TRUE(math::isFinite(a.desiredVelocity()));
}

TEST_F(AgentOnGround, WarpAndOutsideMovesPutTheAgentWhereItIsSent) {
    NavMeshAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.tw.step(10);
    ASSERT_TRUE(a.warp({5, 0, 5}));
    EXPECT_EQ(a.transform().position().x, 5);
    EXPECT_TRUE(a.pathPending()) << "the destination is planned again from the new place";
    w.tw.step();
    // sqrt(5² + 5²) is about 7.07; the slack covers the stretch walked during the step.
    EXPECT_NEAR(a.remainingDistance(), glm::distance(Vec3(5, 0, 5), Vec3(10, 0, 0)), 0.3f);
    // Moving the object by hand is taken as a warp.
    a.transform().setPosition({-5, 0, -5});
    w.tw.step();
    EXPECT_LT(flatDistance(a.transform().position(), {-5, 0, -5}), 0.2f);
    EXPECT_NEAR(a.remainingDistance(), glm::distance(Vec3(-5, 0, -5), Vec3(10, 0, 0)), 0.4f);
}

// Small moves by others (a motor turning the object, physics settling it by a few
// centimetres) keep the path: the agent is never left waiting for a new one and walks on.
TEST_F(AgentOnGround, SmallOutsideMovesKeepThePath) {
    NavMeshAgent& a = w.agent({-10, 0, 0});
    a.updateRotation = false;
    a.setDestination({10, 0, 0});
    w.tw.step(2);
    ASSERT_TRUE(a.hasPath());
    for (int i = 0; i < 480; ++i) {
        Transform& t = a.transform();
        // The shifts cancel out in pairs, +5 cm on even frames and -5 cm on odd ones, so they do
        // not carry the agent off its line. The yaw grows by one degree a frame.
        t.setPositionAndRotation(t.position() + Vec3(0, 0, i % 2 == 0 ? 0.05f : -0.05f), math::euler(0, float(i), 0));
        w.tw.step();
        ASSERT_FALSE(a.pathPending()) << "frame " << i;
    }
    EXPECT_LT(flatDistance(a.transform().position(), {10, 0, 0}), 0.5f);
}

// The mesh lies a little above the ground it was built from. An object that something
// else holds at a height of its own near the mesh (a body standing on that ground) keeps
// it while the agent walks it on; one put far above or below is put back on the mesh.
TEST_F(AgentOnGround, AnObjectHeldNearTheMeshKeepsItsHeightAsItWalks) {
    struct Case {
        float offset;  // m, from the agent's place on the mesh
        bool kept;
    };
    // Above the mesh the limit lies between 0.3 and 2 m, below it between 0.1 and 1 m; nothing
    // here fixes it more closely.
    for (const Case c : {Case{-0.1f, true}, Case{0.3f, true}, Case{-1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.offset);
        NavMeshAgent& a = w.agent({-10, 0, 0});
        a.setDestination({10, 0, 0});
        w.tw.step(10);
        Transform& t = a.transform();
        t.setPosition(t.position() + Vec3(0, c.offset, 0));
        const float x = t.position().x;
        w.tw.step(30);
        EXPECT_GT(t.position().x, x + 1) << "it walks on";
        // The gap to the simulated agent is what is kept: an offset of 0.3 is still 0.3 after 30
        // steps, while one of 2 has shrunk to 0.
        EXPECT_NEAR(t.position().y - a.nextPosition().y, c.kept ? c.offset : 0, 1e-4f);
        EXPECT_EQ(flatDistance(t.position(), a.nextPosition()), 0);
        w.tw.scene().destroyImmediate(a.gameObject());
    }
}

// Physics settles a walking figure on the ground every frame: it moves the object up or
// down and leaves x and z where the agent put them. Such a figure walks exactly as one
// that nobody moves, on open ground and when it is pressed against walls by another.
TEST(AgentHeldByOthers, WalksExactlyAsOneLeftAlone) {
    struct Walk {
        Vec3 from, to;
    };
    struct Case {
        const char* name;
        bool wall;  // across the middle, open beyond |z| = 6
        std::vector<Walk> walks;
    };
    const Case cases[] = {
        {"open ground", false, {{{-10, 0, 0}, {10, 0, 0}}}},
        {"head-on round the end of a wall", true, {{{-5, 0, 0}, {5, 0, 0}}, {{5, 0, 1}, {-5, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld free, held;
        std::vector<NavMeshAgent*> freeAgents, heldAgents;
        // Both worlds are set up by the same calls in the same order. The comparison below is
        // exact, so a difference here, even in the order of adding agents, could make the two runs
        // drift apart.
        for (NavWorld* w : {&free, &held}) {
            w->ground({0, 0, 0}, 30, 30);
            if (c.wall) w->box({0, 1, 0}, {1, 2, 12}, kNavAreaNotWalkable);
            w->build();
            auto& agents = w == &free ? freeAgents : heldAgents;
            for (const Walk& k : c.walks) agents.push_back(&w->agent(k.from));
            w->tw.step();
            for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->setDestination(c.walks[i].to));
        }
        for (int frame = 0; frame < 600; ++frame) {
            // Both offsets are within the range that the test above shows to be kept. Switching
            // between them makes the height change on every frame.
            const float offset = frame % 2 == 0 ? 0.2f : 0.25f;
            for (NavMeshAgent* a : heldAgents) {
                const Vec3 p = a->transform().position();
                // x and z go back as they were read, so the agent sees a change in height alone.
                // The height is based on nextPosition and not on p.y, or the offsets would add up
                // from frame to frame.
                a->transform().setPosition({p.x, a->nextPosition().y + offset, p.z});
            }
            free.tw.step();
            held.tw.step();
            for (size_t i = 0; i < heldAgents.size(); ++i) {
                const Vec3 f = freeAgents[i]->transform().position(), h = heldAgents[i]->transform().position();
                // No tolerance: a tiny sideways difference can grow over 600 frames, and exact
                // equality finds it in the frame where it starts.
                ASSERT_EQ(f.x, h.x) << "agent " << i << ", frame " << frame;
                ASSERT_EQ(f.z, h.z) << "agent " << i << ", frame " << frame;
                ASSERT_EQ(h.y, heldAgents[i]->nextPosition().y + offset) << "agent " << i << ", frame " << frame;
            }
        }
        // Equal positions would also result if both runs stood still, so arrival is checked as
        // well.
        for (size_t i = 0; i < heldAgents.size(); ++i)
            EXPECT_LT(flatDistance(heldAgents[i]->transform().position(), c.walks[i].to), 0.5f) << "agent " << i;
    }
}

TEST_F(AgentOnGround, ResetPathStandsTheAgentStill) {
    NavMeshAgent& a = w.agent({-10, 0, 0});
    a.setDestination({10, 0, 0});
    w.tw.run(1);
    a.resetPath();
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.remainingDistance(), 0);
    w.tw.run(2);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
}

TEST_F(AgentOnGround, AgentsCanBeRemovedWhileTheyWalk) {
    NavMeshAgent& a = w.agent({-10, 0, 1}, "a");
    NavMeshAgent& b = w.agent({-10, 0, -1}, "b");
    NavMeshAgent& c = w.agent({-10, 0, 3}, "c");
    for (NavMeshAgent* x : {&a, &b, &c}) x->setDestination({10, 0, 0});
    w.tw.step(5);
    ASSERT_EQ(w.nav.agentCount(), 3);
    w.tw.scene().destroy(a);  // the component alone, at the end of the frame
    // Deactivating takes the agent out of the crowd but keeps the component, so c can be used
    // again below.
    c.gameObject().setActive(false);
    w.tw.step();
    EXPECT_EQ(w.nav.agentCount(), 1);
    EXPECT_FALSE(c.isOnNavMesh());
    w.tw.scene().destroyImmediate(b.gameObject());
    w.tw.step();
    EXPECT_EQ(w.nav.agentCount(), 0);
    c.gameObject().setActive(true);
    ASSERT_TRUE(c.setDestination({10, 0, 0}));
    // hasPath is asked first because remainingDistance is 0 while there is no path, which would
    // look like arrival.
    EXPECT_TRUE(w.runUntil([&] { return c.hasPath() && c.remainingDistance() < 0.1f; }, 15));
}

TEST_F(AgentOnGround, AgentsWalkingHeadOnPassEachOther) {
    NavMeshAgent& a = w.agent({-10, 0, 0}, "a");
    NavMeshAgent& b = w.agent({10, 0, 0}, "b");
    a.setDestination({10, 0, 0});
    b.setDestination({-10, 0, 0});
    float closest = 1e9f;
    const bool both = w.runUntil(
        [&] {
            closest = std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
            return a.remainingDistance() < 0.2f && b.remainingDistance() < 0.2f;
        },
        30);
    EXPECT_TRUE(both);
    // The centres may come a tenth nearer to each other than the two radii together before this
    // counts as a collision.
    EXPECT_GT(closest, 0.9f * (a.radius + b.radius));
}

TEST_F(AgentOnGround, ManyAgentsGrowTheCrowd) {
    NavigationSettings s;
    s.initialAgentCapacity = 2;
    NavWorld small(s);
    small.ground({0, 0, 0}, 30, 30);
    small.build();
    std::vector<NavMeshAgent*> agents;
    // The starts lie 2 m apart, from z = -6 to 6, and the goals are shifted along x alone, so the
    // seven lanes run side by side and do not cross.
    for (int i = 0; i < 7; ++i) agents.push_back(&small.agent({-10, 0, float(i * 2 - 6)}));
    small.tw.step();
    for (NavMeshAgent* a : agents) {
        EXPECT_TRUE(a->isOnNavMesh());
        EXPECT_TRUE(a->setDestination(a->transform().position() + Vec3(15, 0, 0)));
    }
    EXPECT_TRUE(small.runUntil(
        [&] { return std::all_of(agents.begin(), agents.end(), [](auto* a) { return a->hasPath() && a->remainingDistance() < 0.2f; }); },
        20));
}

TEST(AgentNoMesh, StandsStillWithoutNaN) {
    NavWorld w;
    w.build();  // no sources: an empty mesh
    NavMeshAgent& a = w.agent({1, 2, 3});
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination({4, 0, 4}));
    w.tw.step(10);
    EXPECT_EQ(a.transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(a.velocity(), Vec3(0));
    EXPECT_EQ(a.remainingDistance(), 0);
    // A mesh built later takes the agent on.
    w.ground({0, 0, 0}, 10, 10);
    w.build();
    // The step is where a waiting agent is placed on the new mesh: its object drops from y = 2 to
    // the ground.
    w.tw.step();
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_NEAR(a.transform().position().y, 0, 0.15f);
}

TEST(AgentCity, WalksAPathLongerThanAnyFixedCorridor) {
    NavWorld w;
    w.nav.build(testing_support::GridCity{}.geometry());
    NavMeshAgent& a = w.agent({2, 0, 2});
    a.speed = 50;  // a runner, so that the walk is short in frames
    a.acceleration = 200;
    ASSERT_TRUE(a.setDestination({998, 0, 998}));
    // A long search may be spread over a few frames; it is pending until then.
    for (int i = 0; i < 10 && a.pathPending(); ++i) w.tw.step();
    ASSERT_FALSE(a.pathPending());
    ASSERT_EQ(a.pathStatus(), NavMeshPathStatus::Complete);
    // The straight line alone is 996 * sqrt(2), about 1409 m, so the distance has to cover the
    // whole route and not just its next stretch.
    EXPECT_GT(a.remainingDistance(), 1400);
    // At 50 m/s, 1409 m take 28 s, which leaves about half of the 60 s for the way round the
    // blocks.
    EXPECT_TRUE(w.runUntil([&] { return a.remainingDistance() < 0.5f; }, 60, 0.05f));
}

}  // namespace
