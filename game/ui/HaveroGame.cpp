/*
 * Runs rewarded ads as a loop of delayed steps. start configures the interface, prepares an ad and
 * schedules a second preparation; LoadReward schedules ShowReward, and ShowReward either puts the
 * ad on screen or schedules LoadReward again, as the closed event does. Without an ads interface a
 * step returns early and schedules nothing further.
 */
#include "game/ui/HaveroGame.h"

#include "engine/ads/Ads.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

engine::Ads* HaveroGame::ads() const {
    engine::Ads* a = world().system<engine::Ads>();
    if (a == nullptr) engine::Log::once("HaveroGame:no-ads", "HaveroGame: the game has no ads interface; no ads are shown");
    return a;
}

void HaveroGame::start() {
    engine::Ads* a = ads();
    if (a == nullptr) return;
    a->configure(appID);
    LoadReward();
    startCoroutine(ReloadAfterDelay());
}

void HaveroGame::LoadReward() {
    engine::Ads* a = ads();
    if (a == nullptr) return;
    // The handlers hold the component through a checked reference: a listener that
    // outlives it calls nothing.
    const engine::Ref<HaveroGame> self(this);
    auto listener = std::make_shared<engine::RewardedAdListener>();
    listener->subscribeError([self](engine::RewardedAdListener& s, const engine::AdErrorInfo& e) {
        if (HaveroGame* g = self.get()) g->OnError(s, e);
    });
    listener->subscribeRewardedAdLoaded([self](engine::RewardedAdListener& s, const std::string& p) {
        if (HaveroGame* g = self.get()) g->OnRewardedLoaded(s, p);
    });
    listener->subscribeRewardedAdClosed([self](engine::RewardedAdListener& s, const engine::AdClosedInfo& e) {
        if (HaveroGame* g = self.get()) g->OnRewardedClosed(s, e);
    });
    // The member keeps a share of the listener here because the preparation call takes the local
    // pointer by move.
    rewardedListener = listener;
    // Registering the listener with the preparation replaces the placement's earlier one.
    a->prepareRewarded(rewardedPlacement, std::move(listener));
    startCoroutine(ShowAfterDelay());
}

void HaveroGame::ShowReward() {
    engine::Ads* a = ads();
    if (a == nullptr) return;
    if (!adOnScreen_ && a->isLoaded(rewardedPlacement)) {
        // Set before the call: a closed event raised inside show can then clear the flag, whereas
        // setting it afterwards would leave it true and hold back later attempts.
        adOnScreen_ = true;
        a->show(rewardedPlacement);
    } else {
        // A preparation at 0 s is tried at 10 s; on a miss the next preparation falls at 130 s and
        // its attempt at 140 s.
        startCoroutine(ReloadAfterDelay());
    }
}

void HaveroGame::OnRewardedLoaded(engine::RewardedAdListener&, const std::string&) {}

void HaveroGame::OnRewardedClosed(engine::RewardedAdListener&, const engine::AdClosedInfo&) {
    adOnScreen_ = false;
    startCoroutine(ReloadAfterDelay());
}

void HaveroGame::OnError(engine::RewardedAdListener&, const engine::AdErrorInfo&) {}

engine::Coroutine HaveroGame::ShowAfterDelay() {
    co_await engine::waitForSeconds(kShowDelaySeconds);
    ShowReward();
}

engine::Coroutine HaveroGame::ReloadAfterDelay() {
    co_await engine::waitForSeconds(kReloadDelaySeconds);
    LoadReward();
}

}  // namespace game
