/*
 * Runs the Ads system in a test world against the default provider, a scripted one with set delays
 * and a demo one that puts an object on the screen. A test configures, prepares a placement and
 * shows it, then runs the world so that time passes and events are delivered; a recording listener
 * turns what it hears into strings to compare. Calls made out of that order are tested too. The
 * test has to hold on to its listener, since one that nobody else holds hears nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/Ads.h"
#include "engine/ads/DemoAdProvider.h"
#include "engine/ads/ScriptedAdProvider.h"
#include "engine/core/InputScript.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Records what a listener hears, as "error:reason", "loaded:placement", "closed:rewarded".
std::shared_ptr<RewardedAdListener> recorder(std::vector<std::string>& heard) {
    // The lambdas keep a reference to `heard`, so the vector must outlive the listener, and the
    // caller must store the returned pointer to hear anything.
    auto l = std::make_shared<RewardedAdListener>();
    l->subscribeError([&heard](RewardedAdListener&, const AdErrorInfo& e) { heard.push_back("error:" + e.reason); });
    l->subscribeRewardedAdLoaded([&heard](RewardedAdListener&, const std::string& p) { heard.push_back("loaded:" + p); });
    l->subscribeRewardedAdClosed([&heard](RewardedAdListener&, const AdClosedInfo& e) {
        heard.push_back(std::string("closed:") + (e.rewarded ? "1" : "0"));
    });
    return l;
}

TEST(AdsTest, TheStandInDoesNothingAndNeverLoads) {
    TestWorld tw;
    auto& ads = tw.world().addSystem<Ads>();
    EXPECT_STREQ(ads.provider().name(), "none");
    std::vector<std::string> heard;
    auto l = recorder(heard);
    ads.configure("0a1b2c3");
    ads.prepareRewarded("4d5e6", l);
    // Far longer than the load times the other tests use, so a late load would show.
    tw.run(30);
    EXPECT_FALSE(ads.isLoaded("4d5e6"));
    ads.show("4d5e6");
    tw.step();
    EXPECT_TRUE(heard.empty());
}

TEST(AdsTest, ScriptedAdsLoadShowAndCloseOnTheMainThreadInTheFrame) {
    TestWorld tw;
    ScriptedAdSettings s;
    s.loadSeconds = 0.5f;
    s.closeSeconds = 2;
    auto& ads = tw.world().addSystem<Ads>(std::make_unique<ScriptedAdProvider>(s));
    // The cast holds because the line above handed the system this very provider type.
    auto& provider = static_cast<ScriptedAdProvider&>(ads.provider());
    std::vector<std::string> heard;
    auto l = recorder(heard);
    ads.prepareRewarded("p", l);  // before configure: refused
    tw.step();
    EXPECT_EQ(heard, std::vector<std::string>{"error:not configured"});
    // Emptied so that the next comparison of the whole vector sees new events only.
    heard.clear();
    ads.configure("app");
    EXPECT_EQ(provider.appId(), "app");
    ads.prepareRewarded("p", l);
    ads.show("p");  // not loaded yet
    EXPECT_TRUE(heard.empty());  // events wait for the frame
    tw.step();
    EXPECT_EQ(heard, std::vector<std::string>{"error:no ad is loaded"});
    // The load takes 0.5 s, so 0.6 s is enough to finish it.
    tw.run(0.6);
    EXPECT_TRUE(ads.isLoaded("p"));
    EXPECT_EQ(heard.back(), "loaded:p");
    ads.prepareRewarded("p", l);  // a loaded ad stays ready
    EXPECT_TRUE(ads.isLoaded("p"));
    ads.show("p");
    EXPECT_FALSE(ads.isLoaded("p"));
    // The ad closes 2 s after show: at 1.9 s nothing new is heard, at 2.1 s the close has come.
    tw.run(1.9);
    EXPECT_EQ(heard.back(), "loaded:p");
    tw.run(0.2);
    EXPECT_EQ(heard.back(), "closed:1");
    // The provider reads its settings anew, so the next load fails, and only once the load time is
    // over.
    provider.settings().failReason = "no fill";
    provider.settings().rewarded = false;
    ads.prepareRewarded("p", l);
    tw.run(0.6);
    EXPECT_EQ(heard.back(), "error:no fill");
    // The counts are of calls, not successes: the prepare refused before configure and the one for
    // an ad already loaded are among the 4, and the show that found no ad is among the 2.
    EXPECT_EQ(provider.prepareCount(), 4);
    EXPECT_EQ(provider.showCount(), 2);
}

TEST(AdsTest, PreparingAgainSilencesTheOldListener) {
    TestWorld tw;
    ScriptedAdSettings s;
    s.loadSeconds = 0.1f;
    auto& ads = tw.world().addSystem<Ads>(std::make_unique<ScriptedAdProvider>(s));
    ads.configure("app");
    std::vector<std::string> first, second, dropped;
    auto a = recorder(first);
    ads.prepareRewarded("p", a);
    ads.prepareRewarded("q", recorder(dropped));  // the game kept no reference to it
    ads.show("p");  // an error on its way to the first listener...
    auto b = recorder(second);
    ads.prepareRewarded("p", b);  // ...which no longer hears anything
    // Delivers the waiting error and passes the 0.1 s load, so an old listener still attached
    // would have been heard by now.
    tw.run(0.3);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<std::string>{"loaded:p"});
    EXPECT_TRUE(dropped.empty());
}

TEST(AdsTest, TheDemoShowsAFullScreenAdThatItsCloseButtonCloses) {
    TestWorld tw;
    tw.world().addSystem<UiSystem>(tw.world());
    auto provider = Ads::makeProvider("demo", tw.world());
    ASSERT_TRUE(provider);
    EXPECT_EQ(Ads::makeProvider("elsewhere", tw.world()), nullptr);
    auto& ads = tw.world().addSystem<Ads>(std::move(provider));
    auto& demo = static_cast<DemoAdProvider&>(ads.provider());
    std::vector<std::string> heard;
    auto l = recorder(heard);
    ads.configure("app");
    ads.prepareRewarded("p", l);
    tw.run(DemoAdProvider::kLoadSeconds + 0.1);
    ASSERT_TRUE(ads.isLoaded("p"));
    ads.show("p");
    ASSERT_NE(demo.screen(), nullptr);
    tw.step();
    auto* ui = tw.world().system<UiSystem>();
    EXPECT_EQ(ui->widgetAt({640, 360})->gameObject().name(), "DemoAd");  // covers the screen
    // Press and release are both posted before the world steps; the button needs the pair to count
    // as a click.
    tw.input().postUiButton("DemoAdClose", true);
    tw.input().postUiButton("DemoAdClose", false);
    tw.step(2);
    EXPECT_EQ(heard.back(), "closed:0");  // closed at once: no reward
    EXPECT_EQ(demo.screen(), nullptr);
    // Shown again after loading, and kept up long enough to earn the reward.
    ads.prepareRewarded("p", l);
    tw.run(DemoAdProvider::kLoadSeconds + 0.1);
    ads.show("p");
    tw.run(DemoAdProvider::kRewardSeconds + 0.1);
    tw.input().postUiButton("DemoAdClose", true);
    tw.input().postUiButton("DemoAdClose", false);
    tw.step(2);
    EXPECT_EQ(heard.back(), "closed:1");
    // A placeholder that goes with its scene closes the ad.
    ads.prepareRewarded("p", l);
    tw.run(DemoAdProvider::kLoadSeconds + 0.1);
    ads.show("p");
    // The last thing heard before this is "loaded:p", so the "closed:0" below can only come from
    // the scene going away.
    tw.world().newScene();
    tw.step();
    EXPECT_EQ(heard.back(), "closed:0");
}

}  // namespace
