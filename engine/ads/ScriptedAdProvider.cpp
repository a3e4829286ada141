#include "engine/ads/ScriptedAdProvider.h"

#include <vector>

namespace engine {

void ScriptedAdProvider::configure(const std::string& appId) {
    appId_ = appId;
    configured_ = true;
}

void ScriptedAdProvider::prepareRewarded(const std::string& placementId) {
    ++prepares_;
    if (!configured_) {
        sink()->adFailed(placementId, "not configured");
        return;
    }
    auto it = ads_.find(placementId);
    // An ad on screen stays there, and a loaded one stays ready: preparing again does not
    // throw away an ad that can be shown.
    if (it != ads_.end() && it->second.stage != Stage::Loading) return;
    ads_[placementId] = Ad{Stage::Loading, settings_.loadSeconds};
}

bool ScriptedAdProvider::isLoaded(const std::string& placementId) const {
    auto it = ads_.find(placementId);
    return it != ads_.end() && it->second.stage == Stage::Loaded;
}

bool ScriptedAdProvider::showing(const std::string& placementId) const {
    auto it = ads_.find(placementId);
    return it != ads_.end() && it->second.stage == Stage::Showing;
}

void ScriptedAdProvider::show(const std::string& placementId) {
    ++shows_;
    auto it = ads_.find(placementId);
    if (it == ads_.end() || it->second.stage != Stage::Loaded) {
        sink()->adFailed(placementId, "no ad is loaded");
        return;
    }
    it->second = Ad{Stage::Showing, settings_.closeSeconds};
}

void ScriptedAdProvider::update(float dt) {
    std::vector<std::string> done;
    for (auto& [placement, ad] : ads_) {
        if (ad.stage == Stage::Loaded) continue;
        ad.timer -= dt;
        if (ad.timer > 0) continue;
        if (ad.stage == Stage::Loading) {
            if (settings_.failReason.empty()) {
                ad.stage = Stage::Loaded;
                sink()->adLoaded(placement);
            } else {
                done.push_back(placement);
                sink()->adFailed(placement, settings_.failReason);
            }
        } else {
            done.push_back(placement);
            sink()->adClosed(placement, settings_.rewarded);
        }
    }
    for (const auto& p : done) ads_.erase(p);
}

}  // namespace engine
