/*
 * Passes the game's calls to the provider and queues what it reports, so that listeners are called
 * from beginFrame and not from the provider's thread. prepareRewarded gives the placement a new
 * preparation number, post stamps each event with the number current at that moment, and
 * beginFrame drops events whose number has changed since. mutex_ guards placements_ and pending_
 * and is released before the provider or a listener is called.
 */
#include "engine/ads/Ads.h"

#include "engine/ads/DemoAdProvider.h"
#include "engine/ads/NoAdProvider.h"

namespace engine {

Ads::Ads(std::unique_ptr<AdProvider> provider)
    : provider_(provider ? std::move(provider) : std::make_unique<NoAdProvider>()) {
    provider_->setSink(this);
}

Ads::~Ads() = default;

std::unique_ptr<AdProvider> Ads::makeProvider(std::string_view name, World& world) {
    if (name == "none") return std::make_unique<NoAdProvider>();
    if (name == "demo") return std::make_unique<DemoAdProvider>(world);
    return nullptr;
}

void Ads::configure(std::string_view appId) { provider_->configure(std::string(appId)); }

void Ads::prepareRewarded(std::string_view placementId, std::shared_ptr<RewardedAdListener> listener) {
    {
        std::lock_guard lock(mutex_);
        auto it = placements_.find(placementId);
        if (it == placements_.end()) it = placements_.emplace(std::string(placementId), Placement{}).first;
        it->second.listener = listener;
        ++it->second.preparation;
    }
    // Must run unlocked: a provider may report failure from inside this call, which enters post
    // and locks mutex_ again.
    provider_->prepareRewarded(std::string(placementId));
}

bool Ads::isLoaded(std::string_view placementId) const { return provider_->isLoaded(std::string(placementId)); }

void Ads::show(std::string_view placementId) { provider_->show(std::string(placementId)); }

void Ads::post(Pending event) {
    std::lock_guard lock(mutex_);
    auto it = placements_.find(event.placementId);
    // 0 matches no preparation, since prepareRewarded counts from 1.
    event.preparation = it == placements_.end() ? 0 : it->second.preparation;
    pending_.push_back(std::move(event));
}

void Ads::adLoaded(const std::string& placementId) { post({Pending::Kind::Loaded, placementId, {}, false}); }

void Ads::adFailed(const std::string& placementId, const std::string& reason) {
    post({Pending::Kind::Failed, placementId, reason, false});
}

void Ads::adClosed(const std::string& placementId, bool rewarded) {
    post({Pending::Kind::Closed, placementId, {}, rewarded});
}

void Ads::beginFrame(float unscaledDeltaTime) {
    provider_->update(unscaledDeltaTime);
    std::vector<Pending> events;
    {
        std::lock_guard lock(mutex_);
        // Events posted while the handlers run wait for the next frame.
        events.swap(pending_);
    }
    for (const Pending& e : events) {
        std::shared_ptr<RewardedAdListener> listener;
        {
            std::lock_guard lock(mutex_);
            auto it = placements_.find(e.placementId);
            // Checked for each event because an earlier handler in this loop may prepare again:
            // two events stamped 1, and after the first raises the number to 2 the second is
            // dropped.
            if (it == placements_.end() || it->second.preparation != e.preparation) continue;
            listener = it->second.listener.lock();
        }
        if (!listener) continue;
        switch (e.kind) {
            case Pending::Kind::Loaded: listener->raiseRewardedAdLoaded(e.placementId); break;
            case Pending::Kind::Failed: listener->raiseError({e.placementId, e.reason}); break;
            case Pending::Kind::Closed: listener->raiseRewardedAdClosed({e.placementId, e.rewarded}); break;
        }
    }
}

}  // namespace engine
