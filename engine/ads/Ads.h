#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdProvider.h"
#include "engine/ads/RewardedAdListener.h"
#include "engine/core/WorldSystem.h"

namespace engine {

class World;

// The game's door to the advertising network: configure with the app id, prepare a
// rewarded ad for a placement with a listener, ask whether it is loaded, show it.
// Whatever thread the provider reports on, the listener's events are raised on the main
// thread in the frame's input phase. Preparing a placement again replaces its listener:
// the earlier one hears nothing more, not even events already on their way.
// Listeners are held weakly: one that the game dropped hears nothing.
class Ads : public WorldSystem, private AdEventSink {
public:
    // No provider means the stand-in that shows no ads.
    explicit Ads(std::unique_ptr<AdProvider> provider = nullptr);
    ~Ads() override;
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    // The provider for the command-line name: "none" or "demo" (the demo draws through
    // the world's UI). Nothing for another name.
    static std::unique_ptr<AdProvider> makeProvider(std::string_view name, World& world);

    // Main thread only.
    void configure(std::string_view appId);
    void prepareRewarded(std::string_view placementId, std::shared_ptr<RewardedAdListener> listener);
    bool isLoaded(std::string_view placementId) const;
    void show(std::string_view placementId);

    AdProvider& provider() { return *provider_; }

    void beginFrame(float unscaledDeltaTime) override;
    void sceneUnloading(Scene&) override { provider_->sceneUnloading(); }

private:
    struct Pending {
        enum class Kind { Loaded, Failed, Closed } kind;
        std::string placementId;
        std::string reason;
        bool rewarded = false;
        uint64_t preparation = 0;  // of the placement when the provider reported it
    };
    struct Placement {
        std::weak_ptr<RewardedAdListener> listener;
        uint64_t preparation = 0;
    };
    void adLoaded(const std::string& placementId) override;
    void adFailed(const std::string& placementId, const std::string& reason) override;
    void adClosed(const std::string& placementId, bool rewarded) override;
    void post(Pending event);

    std::unique_ptr<AdProvider> provider_;
    mutable std::mutex mutex_;
    std::map<std::string, Placement, std::less<>> placements_;
    std::vector<Pending> pending_;
};

}  // namespace engine
