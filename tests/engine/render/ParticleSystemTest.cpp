#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ParticleSystem.h"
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
