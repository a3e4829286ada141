/*
 * Plays an ad's life from settings_: prepareRewarded starts a timer in ads_, update turns it into
 * loaded or failed, show moves the placement to onScreen_, and a later update closes it.
 * loadSeconds is read when preparing and closeSeconds when showing, but failReason and rewarded
 * only when the timer runs out, so changing them midway still affects ads under way.
 */
#include "engine/ads/ScriptedAdProvider.h"

#include <vector>

namespace engine {

void ScriptedAdProvider::configure(const std::string& appId) {
    appId_ = appId;
    configured_ = true;
}

void ScriptedAdProvider::prepareRewarded(const std::string& placementId) {
    // Counted before the checks, so refused calls count too.
    ++prepares_;
    if (!configured_) {
        sink()->adFailed(placementId, "not configured");
        return;
    }
    auto it = ads_.find(placementId);
    if (it != ads_.end() && it->second.loaded) return;
    ads_[placementId] = Ad{false, settings_.loadSeconds};
}

bool ScriptedAdProvider::isLoaded(const std::string& placementId) const {
    auto it = ads_.find(placementId);
    return it != ads_.end() && it->second.loaded;
}

bool ScriptedAdProvider::showing(const std::string& placementId) const {
    return onScreen_.count(placementId) > 0;
}

void ScriptedAdProvider::show(const std::string& placementId) {
    ++shows_;
    if (!isLoaded(placementId)) {
        sink()->adFailed(placementId, "no ad is loaded");
        return;
    }
    // Reached when the next ad has loaded behind the one on screen; that ad stays loaded.
    if (showing(placementId)) {
        sink()->adFailed(placementId, "an ad is already on screen");
        return;
    }
    ads_.erase(placementId);
    onScreen_[placementId] = settings_.closeSeconds;
}

void ScriptedAdProvider::update(float dt) {
    std::vector<std::string> failed;
    for (auto& [placement, ad] : ads_) {
        if (ad.loaded) continue;
        ad.timer -= dt;
        if (ad.timer > 0) continue;
        if (settings_.failReason.empty()) {
            ad.loaded = true;
            sink()->adLoaded(placement);
        } else {
            // Erased after the loop, since erasing the current entry would invalidate the loop's
            // iterator.
            failed.push_back(placement);
            sink()->adFailed(placement, settings_.failReason);
        }
    }
    for (const auto& p : failed) ads_.erase(p);
    std::vector<std::string> closed;
    for (auto& [placement, left] : onScreen_) {
        left -= dt;
        if (left <= 0) closed.push_back(placement);
    }
    for (const auto& p : closed) {
        onScreen_.erase(p);
        sink()->adClosed(p, settings_.rewarded);
    }
}

}  // namespace engine
