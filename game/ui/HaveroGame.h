#pragma once

#include <memory>
#include <string>

#include "engine/ads/RewardedAdListener.h"
#include "engine/core/Component.h"

namespace engine {
class Ads;
}

namespace game {

// Shows rewarded video ads on a fixed timetable through the ads interface: one is
// prepared at the start and shown 10 s after each preparation; an attempt that finds no
// ad ready, and every ad once closed, leads to a new preparation 120 s later. A second
// chain starts with a preparation at 120 s. The game grants no reward: whether the
// viewer earned it is never read. While one of its ads is on screen no ad is ready to be
// shown, so an attempt then schedules a reload instead of ending its chain on the
// network's refusal.
class HaveroGame : public engine::Component {
public:
    static constexpr double kShowDelaySeconds = 10;     // s from a preparation to its showing attempt
    static constexpr double kReloadDelaySeconds = 120;  // s from a miss or a close to the next preparation

    // The game's identifiers at the ad network; these defaults are placeholders that the
    // designers replace.
    std::string appID = "0000000";
    std::string rewardedPlacement = "00000";
    // The listener of the last preparation; each LoadReward replaces it, so the handlers
    // of one preparation never pile up on another's.
    std::shared_ptr<engine::RewardedAdListener> rewardedListener;

    void start() override;

    void LoadReward();
    void ShowReward();
    void OnRewardedLoaded(engine::RewardedAdListener& sender, const std::string& placementId);
    void OnRewardedClosed(engine::RewardedAdListener& sender, const engine::AdClosedInfo& info);
    void OnError(engine::RewardedAdListener& sender, const engine::AdErrorInfo& info);

private:
    engine::Coroutine ShowAfterDelay();
    engine::Coroutine ReloadAfterDelay();
    // The world's ads interface; nullptr (logged once) when the game has none.
    engine::Ads* ads() const;
    bool adOnScreen_ = false;  // from a successful show until its closed event
};

}  // namespace game
