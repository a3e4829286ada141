/*
 * Assembles the hint from a panel, a key cap and a caption, hands its root to the input hub as the
 * get-in control and returns it hidden. The other objects hang under that root, so switching it on
 * or off shows or hides the whole hint.
 */
#include "game/ui/GetInPrompt.h"

#include "engine/core/Scene.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"
#include "game/player/GameControl.h"

namespace game {

using engine::Anchor;
using engine::GameObject;
using engine::Vec2;
using engine::Vec4;

namespace {

engine::TextWidget& label(engine::Scene& scene, GameObject& parent, const char* name, const char* text) {
    auto& widget = scene.createObject(name, &parent.transform()).addComponent<engine::TextWidget>();
    widget.fontSize = 26;
    widget.setText(text);
    return widget;
}

}  // namespace

GameObject& GetInPrompt::build(engine::Scene& scene) {
    GameObject& root = scene.createObject("GetInPrompt");
    auto& panel = root.addComponent<engine::ImageWidget>();
    panel.place(Anchor::Bottom, Vec2(0, 150), Vec2(210, 64));
    panel.color = Vec4(0.1f, 0.12f, 0.15f, 0.6f);
    panel.raycastTarget = false;

    GameObject& cap = scene.createObject("GetInKey", &root.transform());
    auto& keyCap = cap.addComponent<engine::ImageWidget>();
    keyCap.place(Anchor::Left, Vec2(12, 0), Vec2(44, 44));
    keyCap.color = Vec4(0.92f, 0.92f, 0.88f, 0.95f);
    keyCap.raycastTarget = false;
    engine::TextWidget& key = label(scene, cap, "GetInKeyLabel", kKey);
    key.stretch();
    key.align = engine::TextAlign::Center;
    key.color = Vec4(0.1f, 0.1f, 0.1f, 1);

    engine::TextWidget& caption = label(scene, root, "GetInCaption", kCaption);
    // The left inset of 70 clears the key cap: the cap starts 12 from the panel's edge and is 44
    // wide, so it ends at 56 and the caption begins 14 further on.
    caption.stretch(70, 0, 12, 0);
    caption.align = engine::TextAlign::Left;

    // While the scene is still being built the hub has not been made the manager yet.
    if (GameControl* hub = scene.findObjectOfType<GameControl>(true)) hub->getInVehicle = root;
    root.setActive(false);  // vehicle entry shows it by a vehicle's handle trigger
    return root;
}

}  // namespace game
