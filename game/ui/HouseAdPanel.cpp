/*
 * Lays out the house-ad panel and wires it to an AdsHandler. The root object carries the handler,
 * and the visible panel is its child with picture, text, link button and close control. The
 * handler receives references to the parts it fills, and the clicks go back through checked
 * references, so a click that outlives its target does nothing.
 */
#include "game/ui/HouseAdPanel.h"

#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"
#include "game/ui/AdsHandler.h"

namespace game {

using engine::Anchor;
using engine::GameObject;
using engine::Vec2;
using engine::Vec4;

namespace {

constexpr int kSortingOrder = 900;  // over the HUD, under a rewarded ad on screen
// Low on the screen, clear of the scene manager's counters in the top right corner.
constexpr Vec2 kPanelSize(800, 400);  // reference px
constexpr float kPanelBottom = 40;     // reference px
constexpr float kMargin = 24;          // reference px
constexpr float kPictureSide = 320;    // reference px

engine::TextWidget& label(GameObject& parent, const char* name, float fontSize) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    auto& text = o.addComponent<engine::TextWidget>();
    text.stretch();
    text.fontSize = fontSize;
    text.align = engine::TextAlign::Center;
    return text;
}

}  // namespace

AdsHandler& HouseAdPanel::build(engine::Scene& scene, const std::string& serverUrl) {
    GameObject& root = scene.createObject("HouseAd");
    AdsHandler& handler = root.addComponent<AdsHandler>();
    handler.serverUrl = serverUrl;

    // The panel is a child and not the root itself, so that hiding it, here at the end or by the
    // close control, leaves the root with the AdsHandler active.
    GameObject& panelObject = scene.createObject("AdPanel", &root.transform());
    auto& panel = panelObject.addComponent<engine::ImageWidget>();
    panel.place(Anchor::Bottom, Vec2(0, kPanelBottom), kPanelSize);
    panel.color = Vec4(0.1f, 0.12f, 0.16f, 1);
    panel.sortingOrder = kSortingOrder;

    GameObject& imageObject = scene.createObject("AdImage", &panelObject.transform());
    auto& image = imageObject.addComponent<engine::ImageWidget>();
    image.place(Anchor::Left, Vec2(kMargin, 0), Vec2(kPictureSide));
    image.preserveAspect = true;
    image.raycastTarget = false;
    // Until the advertisement's picture arrives: a plain grey square.
    image.setSprite(engine::Sprite::create(engine::Texture::solid(1, 1, 0x3a3f48ff, "HouseAdBlank")));

    GameObject& textObject = scene.createObject("AdText", &panelObject.transform());
    auto& text = textObject.addComponent<engine::TextWidget>();
    // The left inset is 2 * 24 + 320 = 368, past the picture with a margin on both sides. The
    // bottom one is 2 * 24 + 80 = 128, above the button and its margins. The 64 at the top clears
    // the close control, which reaches down to 8 + 48 = 56.
    text.stretch(2 * kMargin + kPictureSide, 2 * kMargin + 80, kMargin, 64);
    text.fontSize = 30;
    text.align = engine::TextAlign::Natural;
    text.verticalAlign = engine::TextVerticalAlign::Top;

    GameObject& buttonObject = scene.createObject("AdButton", &panelObject.transform());
    auto& button = buttonObject.addComponent<engine::Button>();
    // The width is what the picture and three margins leave: 800 - 72 - 320 = 408, the same column
    // that the text fills.
    button.place(Anchor::BottomRight, Vec2(-kMargin, kMargin), Vec2(kPanelSize.x - 3 * kMargin - kPictureSide, 80));
    button.color = Vec4(0.16f, 0.55f, 0.32f, 1);
    const engine::Ref<AdsHandler> self(handler);
    // A click, not a release: a thumb that slides off the button opens nothing.
    button.addClickHandler([self] {
        if (AdsHandler* h = self.get()) h->OpenLink();
    });
    engine::TextWidget& caption = label(buttonObject, "AdButtonText", 30);

    GameObject& closeObject = scene.createObject("AdClose", &panelObject.transform());
    auto& close = closeObject.addComponent<engine::Button>();
    close.place(Anchor::TopRight, Vec2(-8, -8), Vec2(48, 48));
    close.color = Vec4(0.3f, 0.32f, 0.38f, 1);
    const engine::Ref<GameObject> panelRef(panelObject);
    close.addClickHandler([panelRef] {
        if (GameObject* p = panelRef.get()) p->setActive(false);
    });
    label(closeObject, "AdCloseText", 36).setText("×");

    handler.AdPanel = panelObject;
    handler.AdText = text;
    handler.AdImage = image;
    handler.AdButtonText = caption;
    // Hidden last, once the handler has its references; they stay valid because the object is
    // switched off and not destroyed.
    panelObject.setActive(false);
    return handler;
}

}  // namespace game
