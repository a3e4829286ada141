#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct AdErrorInfo {
    std::string placementId;
    std::string reason;
};

struct AdClosedInfo {
    std::string placementId;
    bool rewarded = false;  // the viewer watched long enough to earn the reward
};

// The game's side of a prepared rewarded ad: three events to subscribe to. Events are
// raised by Ads on the main thread, in the frame's input phase, and only while this
// listener is the one of the latest preparation of its placement.
class RewardedAdListener {
public:
    using ErrorHandler = std::function<void(RewardedAdListener& sender, const AdErrorInfo&)>;
    using LoadedHandler = std::function<void(RewardedAdListener& sender, const std::string& placementId)>;
    using ClosedHandler = std::function<void(RewardedAdListener& sender, const AdClosedInfo&)>;

    // Handlers are called in the order they were subscribed.
    void subscribeError(ErrorHandler handler) { error_.push_back(std::move(handler)); }
    void subscribeRewardedAdLoaded(LoadedHandler handler) { loaded_.push_back(std::move(handler)); }
    void subscribeRewardedAdClosed(ClosedHandler handler) { closed_.push_back(std::move(handler)); }

    void raiseError(const AdErrorInfo& info);
    void raiseRewardedAdLoaded(const std::string& placementId);
    void raiseRewardedAdClosed(const AdClosedInfo& info);

private:
    std::vector<ErrorHandler> error_;
    std::vector<LoadedHandler> loaded_;
    std::vector<ClosedHandler> closed_;
};

}  // namespace engine
