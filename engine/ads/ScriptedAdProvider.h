#pragma once

#include <map>
#include <string>

#include "engine/ads/AdProvider.h"

namespace engine {

struct ScriptedAdSettings {
    float loadSeconds = 1;    // s (unscaled) from preparing until loaded or failed
    std::string failReason;   // when not empty, every preparation fails with it
    float closeSeconds = 5;   // s (unscaled) from showing until the viewer closes the ad
    bool rewarded = true;     // the closed event's rewarded flag
};

// A network that behaves as its settings say, for tests of the game's ad flow. It
// counts the calls it gets. Showing an ad that is not loaded reports an error; so does
// preparing before configure. Preparing a placement whose ad is loaded keeps that ad;
// preparing one still loading starts its loading again; preparing while its ad is on
// screen loads the next one behind it.
class ScriptedAdProvider : public AdProvider {
public:
    explicit ScriptedAdProvider(ScriptedAdSettings settings = {}) : settings_(std::move(settings)) {}

    const char* name() const override { return "scripted"; }
    void configure(const std::string& appId) override;
    void prepareRewarded(const std::string& placementId) override;
    bool isLoaded(const std::string& placementId) const override;
    void show(const std::string& placementId) override;
    void update(float unscaledDeltaTime) override;

    ScriptedAdSettings& settings() { return settings_; }
    const std::string& appId() const { return appId_; }
    int prepareCount() const { return prepares_; }
    int showCount() const { return shows_; }
    bool showing(const std::string& placementId) const;

private:
    struct Ad {
        bool loaded = false;
        float timer = 0;  // s left loading
    };
    ScriptedAdSettings settings_;
    std::string appId_;
    bool configured_ = false;
    std::map<std::string, Ad> ads_;           // the next ad of each placement
    std::map<std::string, float> onScreen_;   // placement -> s until the viewer closes it
    int prepares_ = 0;
    int shows_ = 0;
};

}  // namespace engine
