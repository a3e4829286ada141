#pragma once

#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine {

// A panel or picture: fills its rectangle with `color`, or shows its sprite tinted by
// `color`. Panels are image widgets without a sprite.
class ImageWidget : public Widget {
public:
    // Keeps the sprite's proportions inside the rectangle, centred.
    bool preserveAspect = false;

    const Sprite& sprite() const { return sprite_; }
    void setSprite(Sprite sprite) { sprite_ = std::move(sprite); }
    void clearSprite() { sprite_ = Sprite{}; }

    void draw(UiDrawContext& context) override;

protected:
    // The rectangle the picture fills.
    Vec4 pictureRect() const;

private:
    Sprite sprite_;
};

}  // namespace engine
