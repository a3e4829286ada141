#pragma once

#include <map>
#include <string>

#include "engine/ads/AdProvider.h"
#include "engine/core/Ref.h"

namespace engine {

class World;
class GameObject;

// A stand-in network that shows its ads, so the flow can be seen: an ad loads a moment
// after it is prepared, and showing it covers the screen with a placeholder and a close
// button (named "DemoAdClose", so scripts can press it). Closing reports the reward
// when the ad stayed up for rewardSeconds. Needs the world's UiSystem to show anything;
// without one, showing reports an error.
class DemoAdProvider : public AdProvider {
public:
    static constexpr float kLoadSeconds = 1;     // s (unscaled) from preparing to loaded
    static constexpr float kRewardSeconds = 5;   // s the ad must stay up to earn the reward

    explicit DemoAdProvider(World& world) : world_(world) {}
    ~DemoAdProvider() override;

    const char* name() const override { return "demo"; }
    void configure(const std::string& appId) override { appId_ = appId; }
    void prepareRewarded(const std::string& placementId) override;
    bool isLoaded(const std::string& placementId) const override;
    void show(const std::string& placementId) override;
    void update(float unscaledDeltaTime) override;
    void sceneUnloading() override;

    // The placeholder on screen now, or nullptr.
    GameObject* screen() const { return screen_.get(); }

private:
    void close();
    World& world_;
    std::string appId_;
    std::map<std::string, float> loading_;  // placement -> seconds left
    std::map<std::string, bool> loaded_;
    std::string showing_;
    float shownSeconds_ = 0;
    bool closeRequested_ = false;
    Ref<GameObject> screen_;
};

}  // namespace engine
