#pragma once

#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine {

// A panel or picture: fills its rectangle with `color`, or shows its sprite tinted by
// `color`. Panels are image widgets without a sprite. An image of a camera's render
// texture shows that camera's view live, and presses on it reach the objects the camera
// shows there (see UiSystem).
class ImageWidget : public Widget {
public:
    // Keeps the sprite's proportions inside the rectangle, centred.
    bool preserveAspect = false;

    const Sprite& sprite() const { return sprite_; }
    void setSprite(Sprite sprite) { sprite_ = std::move(sprite); }
    void clearSprite() { sprite_ = Sprite{}; }

    // The screen rectangle the picture fills (px, origin bottom-left).
    Vec4 pictureRect() const;

    void draw(UiDrawContext& context) override;

private:
    Sprite sprite_;
};

}  // namespace engine
