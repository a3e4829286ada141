/*
 * Runs a make-believe ad on timers that update advances: one per loading placement and one for the
 * ad on screen. show uses up the loaded ad and builds its widgets in the current scene. The close
 * button only sets a flag; update sees it, or sees that the widgets are gone, and calls close,
 * which reports to the sink. A non-empty showing_ marks an ad on screen, and there is one at most.
 */
#include "engine/ads/DemoAdProvider.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/UiSystem.h"

namespace engine {

DemoAdProvider::~DemoAdProvider() = default;

void DemoAdProvider::prepareRewarded(const std::string& placementId) {
    if (appId_.empty()) {
        sink()->adFailed(placementId, "not configured");
        return;
    }
    // Preparing again while loading restarts the countdown; an ad already loaded is kept and no
    // new loaded event follows.
    if (loaded_.count(placementId) == 0) loading_[placementId] = kLoadSeconds;
}

bool DemoAdProvider::isLoaded(const std::string& placementId) const { return loaded_.count(placementId) > 0; }

void DemoAdProvider::show(const std::string& placementId) {
    if (!isLoaded(placementId)) {
        sink()->adFailed(placementId, "no ad is loaded");
        return;
    }
    if (!showing_.empty()) {
        sink()->adFailed(placementId, "an ad is already on screen");
        return;
    }
    if (world_.system<UiSystem>() == nullptr) {
        sink()->adFailed(placementId, "the game has no UI to show the ad in");
        return;
    }
    // Used up only after the checks above, so a refused show leaves the ad loaded.
    loaded_.erase(placementId);
    showing_ = placementId;
    shownSeconds_ = 0;
    closeRequested_ = false;

    Scene& scene = world_.scene();
    GameObject& root = scene.createObject("DemoAd");
    auto& backdrop = root.addComponent<ImageWidget>();
    backdrop.stretch();
    backdrop.color = Vec4(0.08f, 0.1f, 0.16f, 0.96f);
    backdrop.sortingOrder = 1000;  // over the whole HUD

    GameObject& title = scene.createObject("DemoAdText", &root.transform());
    auto& text = title.addComponent<TextWidget>();
    text.stretch(80, 200, 80, 160);
    text.fontSize = 48;
    text.align = TextAlign::Center;
    text.setText("Advertisement\nتبلیغ آزمایشی");

    GameObject& closeObject = scene.createObject("DemoAdClose", &root.transform());
    auto& closeButton = closeObject.addComponent<Button>();
    closeButton.place(Anchor::TopRight, Vec2(-24, -24), Vec2(96, 96));
    closeButton.color = Vec4(0.85f, 0.2f, 0.2f, 1);
    // Closing directly here would destroy the button's own tree from inside its handler.
    closeButton.addReleaseHandler([this] { closeRequested_ = true; });
    GameObject& cross = scene.createObject("DemoAdCloseText", &closeObject.transform());
    auto& crossText = cross.addComponent<TextWidget>();
    crossText.stretch();
    crossText.fontSize = 56;
    crossText.align = TextAlign::Center;
    crossText.setText("×");
    screen_ = Ref<GameObject>(root);
}

void DemoAdProvider::close() {
    const bool rewarded = shownSeconds_ >= kRewardSeconds;
    // Copied because showing_ is cleared before the report needs the name.
    const std::string placement = showing_;
    showing_.clear();
    // Null when the scene took the widgets with it; the ad is still reported closed.
    if (GameObject* s = screen_.get()) world_.scene().destroy(*s);
    screen_.reset();
    sink()->adClosed(placement, rewarded);
}

void DemoAdProvider::sceneUnloading() {
    // The placeholder goes with the scene; the next update reports the ad closed.
    screen_.reset();
}

void DemoAdProvider::update(float dt) {
    std::vector<std::string> ready;
    for (auto& [placement, left] : loading_) {
        left -= dt;
        if (left <= 0) ready.push_back(placement);
    }
    // A second pass, because erasing from loading_ inside the loop over it would invalidate the
    // loop's iterator.
    for (const auto& p : ready) {
        loading_.erase(p);
        loaded_[p] = true;
        sink()->adLoaded(p);
    }
    if (showing_.empty()) return;
    // Added before the close check, so the closing frame counts toward the reward: 4.99 s plus a
    // 0.02 s frame earns it.
    shownSeconds_ += dt;
    // A placeholder that went with its scene counts as closed.
    if (closeRequested_ || screen_.get() == nullptr) close();
}

}  // namespace engine
