#pragma once

#include <string>

#include "engine/ui/TextLayout.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class TextAlign {
    Natural,  // left for left-to-right paragraphs, right for right-to-left ones
    Left,
    Center,
    Right,
};
enum class TextVerticalAlign { Top, Middle, Bottom };

// Text in its rectangle, in `color`. Persian and other right-to-left text is shaped and
// ordered (see TextShaper); the text is shown as given, with no markup. By default it
// takes no pointers, so it never blocks the control it labels.
class TextWidget : public Widget {
public:
    TextWidget() { raycastTarget = false; }

    float fontSize = 24;  // reference px
    TextAlign align = TextAlign::Natural;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
    bool wrap = true;     // break lines at spaces to fit the width
    TextDirection direction = TextDirection::Auto;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    // The text laid out at the current scale, as drawn (cached until something changes).
    const TextBlock& block(const Font& font, float scale);
    void draw(UiDrawContext& context) override;

private:
    std::string text_;
    TextBlock block_;
    std::string cachedText_;
    const Font* cachedFont_ = nullptr;
    float cachedSize_ = -1, cachedWidth_ = -1;
    bool cachedWrap_ = false;
    TextDirection cachedDirection_ = TextDirection::Auto;
};

}  // namespace engine
