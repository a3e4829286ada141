#pragma once

#include "engine/ads/AdProvider.h"

namespace engine {

// For platforms without the ad network's runtime: every call does nothing, no event is
// ever raised and no ad is ever loaded.
class NoAdProvider : public AdProvider {
public:
    const char* name() const override { return "none"; }
    void configure(const std::string&) override {}
    void prepareRewarded(const std::string&) override {}
    bool isLoaded(const std::string&) const override { return false; }
    void show(const std::string&) override {}
};

}  // namespace engine
