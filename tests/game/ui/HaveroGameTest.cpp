#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/Ads.h"
#include "engine/ads/NoAdProvider.h"
#include "engine/ads/ScriptedAdProvider.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/ui/HaveroGame.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using game::HaveroGame;
using testing_support::TestWorld;

namespace {

struct AdCall {
    std::string what;  // "prepare", "attempt" (an is-loaded query), "show", "closed", "error"
    double at;         // s of level time
};

// Stands between Ads and a network and writes down, with the time, every call the game
// makes and every event the network raises. close() raises a closed event at once.
class RecordingAdProvider : public AdProvider, private AdEventSink {
public:
    RecordingAdProvider(std::unique_ptr<AdProvider> inner, const Time& time, std::vector<AdCall>& calls)
        : inner_(std::move(inner)), time_(time), calls_(calls) {
        inner_->setSink(this);
    }
    const char* name() const override { return "recording"; }
    void configure(const std::string& appId) override {
        appId_ = appId;
        inner_->configure(appId);
    }
    void prepareRewarded(const std::string& p) override {
        note("prepare");
        inner_->prepareRewarded(p);
    }
    bool isLoaded(const std::string& p) const override {
        note("attempt");
        return inner_->isLoaded(p);
    }
    void show(const std::string& p) override {
        note("show");
        inner_->show(p);
    }
    void update(float dt) override { inner_->update(dt); }
    void close(const std::string& p, bool rewarded) { adClosed(p, rewarded); }
    const std::string& appId() const { return appId_; }

private:
    void note(const char* what) const { calls_.push_back({what, time_.timeSinceLevelLoad()}); }
    void adLoaded(const std::string& p) override { sink()->adLoaded(p); }
    void adFailed(const std::string& p, const std::string& reason) override {
        note("error");
        sink()->adFailed(p, reason);
    }
    void adClosed(const std::string& p, bool rewarded) override {
        note("closed");
        sink()->adClosed(p, rewarded);
    }
    std::unique_ptr<AdProvider> inner_;
    const Time& time_;
    std::vector<AdCall>& calls_;
    std::string appId_;
};

constexpr float kFrame = 0.1f;  // s: every time below is checked to within a frame or two

// A headless scene with the rewarded-ad component on an ad network that behaves as
// `inner` does, and the record of what passed between them.
struct AdScene {
    explicit AdScene(std::unique_ptr<AdProvider> inner) {
        auto provider = std::make_unique<RecordingAdProvider>(std::move(inner), tw.time(), calls);
        recorder = provider.get();
        tw.world().addSystem<Ads>(std::move(provider));
        game = &tw.create("Ads").addComponent<HaveroGame>();
        tw.step(1, kFrame);
    }
    void run(double seconds) { tw.run(seconds, kFrame); }
    // The times of the calls of one kind within [from, until].
    std::vector<double> times(const std::string& what, double from = 0, double until = 1e9) const {
        std::vector<double> out;
        for (const AdCall& c : calls)
            if (c.what == what && c.at >= from && c.at <= until) out.push_back(c.at);
        return out;
    }
    bool calledNear(const std::string& what, double at) const {
        return !times(what, at - 2.5 * kFrame, at + 2.5 * kFrame).empty();
    }
    size_t pendingSequences() { return tw.scene().coroutines().count(); }

    TestWorld tw;
    std::vector<AdCall> calls;
    RecordingAdProvider* recorder = nullptr;
    HaveroGame* game = nullptr;
};

std::unique_ptr<AdProvider> scripted(float loadSeconds, float closeSeconds, std::string fail = {}) {
    ScriptedAdSettings s;
    s.loadSeconds = loadSeconds;
    s.closeSeconds = closeSeconds;
    s.failReason = std::move(fail);
    return std::make_unique<ScriptedAdProvider>(s);
}

void expectTimes(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2.5 * kFrame) << "call " << i;
}

TEST(HaveroGameTest, WithoutAdsTwoChainsCycleOnTheirTimetableSilently) {
    LogCapture log;
    AdScene s(std::make_unique<NoAdProvider>());
    EXPECT_EQ(s.recorder->appId(), "0000000");  // the placeholder id until the designers set one
    s.run(300);
    expectTimes(s.times("prepare", 0, 300), {0, 120, 130, 250, 260});
    expectTimes(s.times("attempt", 0, 300), {10, 130, 140, 260, 270});
    EXPECT_TRUE(s.times("show").empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(HaveroGameTest, AnAdAlwaysReadyIsShownAndReloaded120SecondsAfterItCloses) {
    AdScene s(scripted(0, 30));
    s.run(200);
    EXPECT_TRUE(s.calledNear("show", 10));
    EXPECT_TRUE(s.calledNear("closed", 40));
    EXPECT_TRUE(s.calledNear("prepare", 160));
    EXPECT_TRUE(s.calledNear("show", 170));
    // The second chain, begun at start, runs beside the first.
    EXPECT_TRUE(s.calledNear("prepare", 120));
    EXPECT_TRUE(s.calledNear("show", 130));
    EXPECT_TRUE(s.times("prepare", 1, 119).empty());  // nothing is prepared at the close itself
}

TEST(HaveroGameTest, AnAdThatLoadsAfterItsAttemptWaitsForTheChainsNextAttempt) {
    AdScene s(scripted(11, 5));
    s.run(200);
    expectTimes(s.times("show"), {130});
    EXPECT_TRUE(s.calledNear("attempt", 10));
}

TEST(HaveroGameTest, OneCloseGivesOneReloadHoweverOftenTheAdWasPrepared) {
    // Whether the viewer earned the reward makes no difference.
    for (bool rewarded : {true, false}) {
        SCOPED_TRACE(rewarded ? "rewarded" : "not rewarded");
        AdScene s(scripted(1000, 5));  // nothing ever loads by itself
        for (int i = 1; i < 20; ++i) s.game->LoadReward();  // 20 preparations in all
        s.run(2);
        s.recorder->close(s.game->rewardedPlacement, rewarded);
        s.run(125);
        // The close at 2 s reloads once at 122 s; the start's chain reloads at 120 s and the
        // twenty missed attempts at 10 s reload at 130 s.
        expectTimes(s.times("prepare", 1, 127), {120, 122});
    }
}

TEST(HaveroGameTest, NoMoreThanTwoSequencesArePendingOverTwoHours) {
    struct Case {
        const char* network;
        std::unique_ptr<AdProvider> (*make)();
    };
    const Case cases[] = {
        {"none", [] { return std::unique_ptr<AdProvider>(std::make_unique<NoAdProvider>()); }},
        {"always ready, closed after 30 s", [] { return scripted(0, 30); }},
        {"loads in 11 s, closed after 200 s", [] { return scripted(11, 200); }},
        {"every preparation fails", [] { return scripted(1, 5, "no fill"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        LogCapture log;
        AdScene s(c.make());
        size_t most = 0;
        for (double t = 0; t < 7200; t += 10) {
            s.run(10);
            most = std::max(most, s.pendingSequences());
        }
        EXPECT_LE(most, 2u);
        EXPECT_GE(s.pendingSequences(), 1u);  // still cycling
        EXPECT_FALSE(s.times("prepare", 7000, 7200).empty());
        EXPECT_TRUE(log.lines().empty());  // errors from the network are ignored quietly
    }
}

TEST(HaveroGameTest, DeactivatingOrDestroyingTheComponentsObjectStopsItsSequences) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        AdScene s(scripted(0, 30));
        s.run(50);
        if (destroy) s.tw.scene().destroy(s.game->gameObject());
        else s.game->gameObject().setActive(false);
        s.run(400);
        EXPECT_TRUE(s.times("prepare", 51).empty());
        EXPECT_TRUE(s.times("attempt", 51).empty());
        EXPECT_EQ(s.pendingSequences(), 0u);
    }
}

}  // namespace
