/*
 * Raises each event by calling a copy of its handler list in order, so a handler subscribed during
 * a raise is first called the next time that event is raised.
 */
#include "engine/ads/RewardedAdListener.h"

namespace engine {

// Copies: a handler may subscribe more handlers.
void RewardedAdListener::raiseError(const AdErrorInfo& info) {
    const auto handlers = error_;
    for (const auto& h : handlers) h(*this, info);
}

void RewardedAdListener::raiseRewardedAdLoaded(const std::string& placementId) {
    const auto handlers = loaded_;
    for (const auto& h : handlers) h(*this, placementId);
}

void RewardedAdListener::raiseRewardedAdClosed(const AdClosedInfo& info) {
    const auto handlers = closed_;
    for (const auto& h : handlers) h(*this, info);
}

}  // namespace engine
