#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSystem.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { tw_.world().addSystem<RenderSystem>(tw_.world(), RenderSettings{}); }
    ParticleSystem& make() {
        auto& go = tw_.create("Dust");
        go.transform().setPosition({5, 0, 0});
        return go.addComponent<ParticleSystem>();
    }
    testing_support::TestWorld tw_;
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndParticlesDieAtTheirLifetime) {
    ParticleSystem& ps = make();
    ps.settings().rate = 30;
    ps.settings().lifetime = 1;
    tw_.run(0.5);
    EXPECT_NEAR(double(ps.particleCount()), 15, 1.5);
    tw_.run(2);
    EXPECT_NEAR(double(ps.particleCount()), 30, 1.5) << "steady state: rate × lifetime";
    ps.setEmitting(false);
    tw_.run(1.1);
    EXPECT_EQ(ps.particleCount(), 0u) << "emission off lets the live ones finish";
}

// Short- and long-lived particles born in turn: when the short ones die, the long ones
// are left in the order they were born, each as far on as if the others had never been.
TEST_F(ParticleSystemTest, ParticlesThatDieLeaveTheOthersInOrderAndOnTheirWay) {
    ParticleSystem& ps = make();
    ps.setEmitting(false);
    ps.settings().spreadAngle = 90;  // every particle its own direction
    const float lifetimes[] = {0.25f, 3, 3, 0.25f, 0.25f, 3, 0.25f, 3};
    for (float lifetime : lifetimes) {
        ps.settings().lifetime = lifetime;
        ps.emit(1);
    }
    std::vector<ParticleSystem::Particle> longLived;
    for (const auto& p : ps.particles())
        if (p.lifetime == 3) longLived.push_back(p);
    ASSERT_EQ(longLived.size(), 4u);
    tw_.run(0.5);
    ASSERT_EQ(ps.particleCount(), longLived.size()) << "the short-lived ones are gone";
    for (size_t i = 0; i < longLived.size(); ++i) {
        const auto& now = ps.particles()[i];
        const auto& born = longLived[i];
        EXPECT_EQ(now.lifetime, 3.0f);
        EXPECT_NEAR(now.age, 0.5, 1e-4);
        // Without gravity it moves straight on along its own start direction.
        EXPECT_GT(glm::dot(glm::normalize(now.position - born.position), glm::normalize(born.velocity)), 0.9999f)
            << "particle " << i;
    }
}

TEST_F(ParticleSystemTest, GravitySpeedAndColour) {
    ParticleSystem& ps = make();
    ps.settings().gravity = 1;
    ps.settings().startSpeed = 0;
    ps.settings().drag = 0;
    ps.setStartColor({1, 0.5f, 0, 1});
    ps.emit(1);
    ASSERT_EQ(ps.particleCount(), 1u);
    EXPECT_EQ(ps.particles()[0].position, Vec3(5, 0, 0)) << "born at the object";
    ps.setEmitting(false);
    tw_.run(0.5);
    ASSERT_EQ(ps.particleCount(), 1u);
    EXPECT_NEAR(ps.particles()[0].position.y, -0.5 * 9.81 * 0.25, 0.1);
    const Vec4 c = ps.colorOf(ps.particles()[0]);
    EXPECT_EQ(Vec3(c), Vec3(1, 0.5f, 0));
    EXPECT_FALSE(ps.bounds().empty());
}

TEST_F(ParticleSystemTest, CapsPausesAndBadValues) {
    ParticleSystem& ps = make();
    ps.settings().maxParticles = 10;
    ps.settings().rate = 1000;
    tw_.step(10);
    EXPECT_EQ(ps.particleCount(), 10u);
    ps.clear();
    ps.settings().rate = 3e38f;  // finite, but far more than a frame can emit
    tw_.step(2);
    EXPECT_EQ(ps.particleCount(), 10u) << "a huge rate fills the system to its cap";
    ps.settings().rate = 1000;
    ps.clear();
    tw_.world().time().setTimeScale(0);
    tw_.step(10);
    EXPECT_EQ(ps.particleCount(), 0u) << "paused time emits nothing";
    tw_.world().time().setTimeScale(1);
    ps.settings().rate = std::nanf("");
    ps.settings().lifetime = -1;
    ps.settings().startSpeed = INFINITY;
    tw_.step(10);
    for (const auto& p : ps.particles()) EXPECT_TRUE(math::isFinite(p.position));
}

// A system with nothing alive and emission off is not stepped, and each way of making it
// emit again wakes it: it emits and ages its particles from the next frame on as one that
// never slept. Switched off while particles live, it steps until they are gone.
TEST_F(ParticleSystemTest, AnIdleSystemSleepsUntilItMayEmitAgain) {
    // Looked up each time: the registry goes with the scene's last render component.
    auto stepped = [&](const ParticleSystem& ps) {
        const RenderRegistry* reg = RenderRegistry::find(tw_.scene());
        if (reg == nullptr) return false;
        const auto& list = reg->steppedParticleSystems();
        return std::find(list.begin(), list.end(), &ps) != list.end();
    };
    struct Case {
        const char* name;
        void (*wake)(ParticleSystem&);
        size_t born;  // particles after the frame that follows
        bool aged;    // born before it (a burst), so aged by it
    };
    const Case cases[] = {
        {"setEmitting", [](ParticleSystem& ps) { ps.setEmitting(true); }, 10, false},
        {"settings", [](ParticleSystem& ps) { ps.settings().emitting = true; }, 10, false},
        {"rate and emission in settings", [](ParticleSystem& ps) {
             ps.settings().rate = 1200;
             ps.settings().emitting = true;
         }, 20, false},
        {"burst", [](ParticleSystem& ps) { ps.emit(3); }, 3, true},
    };
    for (const Case& c : cases) {
        ParticleSystem& ps = make();
        ps.settings().rate = 600;  // 10 a frame
        ps.settings().lifetime = 0.1f;
        tw_.step(3);
        EXPECT_TRUE(stepped(ps)) << c.name;
        ps.setEmitting(false);
        tw_.step(3);
        EXPECT_GT(ps.particleCount(), 0u) << c.name << ": the live ones finish";
        EXPECT_TRUE(stepped(ps)) << c.name;
        tw_.step(10);
        EXPECT_EQ(ps.particleCount(), 0u) << c.name;
        EXPECT_FALSE(stepped(ps)) << c.name;
        c.wake(ps);
        tw_.step(1);
        EXPECT_EQ(ps.particleCount(), c.born) << c.name;
        for (const auto& p : ps.particles()) EXPECT_EQ(p.age > 0, c.aged) << c.name;
        tw_.scene().destroy(ps.gameObject());
        tw_.step(1);
    }
    // Disabled and enabled again, a system is stepped again at once.
    ParticleSystem& ps = make();
    ps.setEmitting(false);
    tw_.step(2);
    EXPECT_FALSE(stepped(ps));
    ps.setEnabled(false);
    ps.setEnabled(true);
    EXPECT_TRUE(stepped(ps));
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameSmoke) {
    auto positions = [] {
        testing_support::TestWorld tw;
        tw.world().addSystem<RenderSystem>(tw.world(), RenderSettings{});
        auto& ps = tw.create("Smoke").addComponent<ParticleSystem>();
        tw.step(30);
        std::vector<Vec3> out;
        for (const auto& p : ps.particles()) out.push_back(p.position);
        return out;
    };
    const auto a = positions();
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, positions());
}

}  // namespace
