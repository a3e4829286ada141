#include <gtest/gtest.h>

#include "engine/navigation/NavMeshObstacle.h"
#include "tests/engine/navigation/NavFixture.h"

using namespace engine;
using testing_support::NavWorld;

namespace {

// A 4 m wide lane from x = -12 to 12, an agent at one end walking to the other and an
// obstacle in the middle that fills the lane.
struct BlockedLane : ::testing::TestWithParam<NavMeshObstacle::Shape> {
    NavWorld w;
    NavMeshObstacle* obstacle = nullptr;
    NavMeshAgent* agent = nullptr;
    const Vec3 goal{10, 0, 0};

    void SetUp() override {
        w.ground({0, 0, 0}, 24, 4);
        w.build();
        GameObject& o = w.tw.create("obstacle");
        o.transform().setPosition({0, 0, 0});
        o.transform().setEulerAngles({0, 30, 0});
        obstacle = &o.addComponent<NavMeshObstacle>();
        obstacle->shape = GetParam();
        obstacle->radius = 1.6f;
        obstacle->size = {2, 2, 4.5f};
        obstacle->carving = true;
        agent = &w.agent({-10, 0, 0});
    }

    // How far the agent's centre is outside the obstacle's own shape (negative inside).
    float clearance() const {
        const Vec3 p = obstacle->transform().inverseTransformPoint(agent->transform().position()) - obstacle->center;
        if (obstacle->shape == NavMeshObstacle::Shape::Cylinder) return glm::length(Vec2(p.x, p.z)) - obstacle->radius;
        return std::max(std::abs(p.x) - 0.5f * obstacle->size.x, std::abs(p.z) - 0.5f * obstacle->size.z);
    }
    // Walks to `target` for up to `seconds`; the least clearance on the way.
    float walk(const Vec3& target, float seconds) {
        EXPECT_TRUE(agent->setDestination(target));
        float least = 1e9f;
        w.runUntil([&] { return (least = std::min(least, clearance())), false; }, seconds);
        return least;
    }
};

TEST_P(BlockedLane, AgentsStopAtAnEnabledObstacleAndPassOnceItIsDisabled) {
    w.tw.step();  // the obstacle is cut into the mesh
    EXPECT_GT(walk(goal, 8), 0.0f) << "walked into the obstacle";
    EXPECT_LT(agent->transform().position().x, 0.0f) << "got past it";
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial);
    EXPECT_LT(glm::length(agent->velocity()), 0.1f);

    obstacle->setEnabled(false);
    EXPECT_TRUE(w.runUntil([&] { return glm::distance(agent->transform().position(), goal) < 0.3f; }, 15))
        << "stuck at x = " << agent->transform().position().x;
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete);

    // Enabled again, with the agent beyond it: it cannot come back.
    obstacle->setEnabled(true);
    EXPECT_GT(walk({-10, 0, 0}, 8), 0.0f);
    EXPECT_GT(agent->transform().position().x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BlockedLane,
                         ::testing::Values(NavMeshObstacle::Shape::Cylinder, NavMeshObstacle::Shape::Box));

TEST(CarvedObstacle, MovingItCutsTheMeshWhereItNowStands) {
    NavWorld w;
    w.ground({0, 0, 0}, 20, 20);
    w.build();
    GameObject& o = w.tw.create("crate");
    auto& ob = o.addComponent<NavMeshObstacle>();
    ob.carving = true;
    w.tw.step();
    EXPECT_FALSE(w.nav.samplePosition({0, 0, 0}, 0.2f).found);
    o.transform().setPosition({5, 0, 5});
    w.tw.step();
    EXPECT_TRUE(w.nav.samplePosition({0, 0, 0}, 0.2f).found);
    EXPECT_FALSE(w.nav.samplePosition({5, 0, 5}, 0.2f).found);
    // Within the move threshold nothing is cut again.
    const uint64_t version = w.nav.navMesh().version();
    o.transform().setPosition({5.05f, 0, 5});
    w.tw.step();
    EXPECT_EQ(w.nav.navMesh().version(), version);
    w.tw.scene().destroyImmediate(o);
    w.tw.step();
    EXPECT_TRUE(w.nav.samplePosition({5, 0, 5}, 0.2f).found);
}

// A non-carving obstacle is avoided as the agents walk, like the player on foot.
TEST(AvoidedObstacle, AgentsKeepClearOfItUnlessItIsDisabled) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        NavWorld w;
        w.ground({0, 0, 0}, 30, 30);
        w.build();
        GameObject& o = w.tw.create("player");
        auto& ob = o.addComponent<NavMeshObstacle>();
        ob.radius = 0.5f;
        ob.setEnabled(enabled);
        NavMeshAgent& a = w.agent({-8, 0, 0});
        a.setDestination({8, 0, 0});
        float closest = 1e9f;
        const bool arrived = w.runUntil(
            [&] {
                const Vec3 p = a.transform().position();
                closest = std::min(closest, glm::length(Vec2(p.x, p.z)));
                return glm::distance(p, Vec3(8, 0, 0)) < 0.3f;
            },
            15);
        EXPECT_TRUE(arrived);
        if (enabled)
            EXPECT_GT(closest, 0.8f * (ob.radius + a.radius));
        else
            EXPECT_LT(closest, 0.1f);
    }
}

TEST(AvoidedObstacle, StillHoldsWhenTheCrowdIsFull) {
    // Two agents fill a crowd made for two; the obstacle then needs it to grow.
    NavigationSettings settings;
    settings.initialAgentCapacity = 2;
    NavWorld w(settings);
    w.ground({0, 0, 0}, 30, 30);
    w.build();
    w.agent({-8, 0, 10});  // a bystander, far from the walker's line
    NavMeshAgent& a = w.agent({-8, 0, 0});
    GameObject& o = w.tw.create("player");
    auto& ob = o.addComponent<NavMeshObstacle>();
    ob.radius = 0.5f;
    a.setDestination({8, 0, 0});
    float closest = 1e9f;
    EXPECT_TRUE(w.runUntil(
        [&] {
            const Vec3 p = a.transform().position();
            closest = std::min(closest, glm::length(Vec2(p.x, p.z)));
            return glm::distance(p, Vec3(8, 0, 0)) < 0.3f;
        },
        15));
    EXPECT_GT(closest, 0.8f * (ob.radius + a.radius));
}

}  // namespace
