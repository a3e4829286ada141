#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A rectangle of the immediate-mode GUI: pixels from the screen's top-left corner, y down.
struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct GuiStyle {
    float fontSize = 13;            // px
    Vec4 textColor{1, 1, 1, 1};     // multiplied by Gui::color()
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;           // break lines to the rectangle's width
    bool clip = true;               // cut what leaves the rectangle
};

// Immediate-mode labels for overlays, drawn with Dear ImGui. Call only from onGUI
// hooks (the GUI pass); anywhere else the calls draw nothing. Text is drawn as given (no
// markup, no right-to-left shaping: use a TextWidget for Persian text). Labels appear in
// the frame whose pass drew them.
class Gui {
public:
    // The default skin's label style, as a copy to change.
    static GuiStyle labelStyle();
    // The colour that tints everything drawn after it; it stays until set again.
    static void setColor(const Vec4& color);
    static Vec4 color();
    static void label(const GuiRect& rect, std::string_view text, const GuiStyle& style = labelStyle());
    // True inside the GUI pass.
    static bool inPass();
};

}  // namespace engine
