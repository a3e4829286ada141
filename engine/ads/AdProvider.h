#pragma once

#include <string>
#include <string_view>

namespace engine {

// Where a provider reports what happened to an ad. It may be called from any thread;
// Ads hands the events to the game's listener on the main thread.
class AdEventSink {
public:
    virtual ~AdEventSink() = default;
    virtual void adLoaded(const std::string& placementId) = 0;
    virtual void adFailed(const std::string& placementId, const std::string& reason) = 0;
    virtual void adClosed(const std::string& placementId, bool rewarded) = 0;
};

// An advertising network behind Ads: the stand-in with no ads, the scripted one for
// tests, the demo one, or a real network's SDK. Calls come from Ads on the main thread.
class AdProvider {
public:
    virtual ~AdProvider() = default;
    virtual const char* name() const = 0;
    // Set once by Ads before any other call.
    void setSink(AdEventSink* sink) { sink_ = sink; }

    virtual void configure(const std::string& appId) = 0;
    // Starts loading a rewarded ad; the outcome is reported to the sink later.
    virtual void prepareRewarded(const std::string& placementId) = 0;
    // True only when an ad prepared for the placement can be shown now.
    virtual bool isLoaded(const std::string& placementId) const = 0;
    virtual void show(const std::string& placementId) = 0;
    // Once per frame on the main thread, with unscaled seconds.
    virtual void update(float /*unscaledDeltaTime*/) {}
    // The scene is about to go: drop anything held in it.
    virtual void sceneUnloading() {}

protected:
    AdEventSink* sink() const { return sink_; }

private:
    AdEventSink* sink_ = nullptr;
};

}  // namespace engine
