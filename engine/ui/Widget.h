#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace engine {

class UiSystem;
class UiDrawList;
class GlyphAtlas;
class Font;

// Where a widget sits on its parent (another widget's rectangle, or the screen).
enum class Anchor {
    TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight
};

// What a widget draws with.
struct UiDrawContext {
    UiDrawList& list;
    GlyphAtlas& atlas;
    const Font* font;  // nullptr when no font is installed: text draws nothing
    float scale;       // screen px per reference px
    std::vector<size_t>* glyphQuads;  // filled by addGlyph

    // A glyph from the atlas; `atlasRect` in atlas pixels (x, y from the top, w, h).
    void addGlyph(const Vec4& rect, const Vec4& color, const Vec4& atlasRect);
};

// Base of every element of the retained UI layer drawn over the 3D view. A widget is a
// component on a scene object: show and hide it with the object's active flag (or the
// component's enabled flag); children of its object are laid out inside its rectangle
// and drawn after it, in the order of the transform's children. Objects without a
// widget in between pass the rectangle on unchanged.
//
// Layout is in reference pixels (UiSettings::referenceSize) and scales with the window:
// the rectangle spans from anchorMin to anchorMax (fractions of the parent's rectangle,
// origin bottom-left) moved by offsetMin and offsetMax.
class Widget : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 offsetMin{-50};  // reference px
    Vec2 offsetMax{50};   // reference px
    Vec4 color{1};        // tint, and the fill of panels
    // Takes the pointers that land on it: they reach no widget, object or drag below.
    bool raycastTarget = true;
    // Among widgets with no widget above them: higher is drawn later (on top).
    int sortingOrder = 0;

    // A fixed-size box at `anchor` of the parent, `position` away from that point (the
    // box's matching corner or edge), in reference px with y up.
    void place(Anchor anchor, Vec2 position, Vec2 size);
    // Fills the parent, leaving margins (reference px).
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // Screen rectangle (x, y, width, height) in px, origin bottom-left, from the last
    // layout (the UI lays out in each frame's input phase and before drawing).
    const Vec4& screenRect() const { return rect_; }
    bool contains(Vec2 screenPoint) const;
    bool shown() const { return registered_; }

    // Takes a press: the pointer is captured (it turns no camera) and reported to the
    // widget until it is released or the widget is hidden.
    virtual bool interactive() const { return false; }
    virtual void pointerPressed(const Pointer& /*pointer*/) {}
    virtual void pointerMoved(const Pointer& /*pointer*/) {}
    virtual void pointerReleased(const Pointer& /*pointer*/, bool /*inside*/) {}
    // The widget was hidden or destroyed while a pointer held it.
    virtual void pointerLost(int /*pointerId*/) {}
    virtual void draw(UiDrawContext& /*context*/) {}

    void onEnable() final;
    void onDisable() final;

protected:
    // After the widget is shown, before it is hidden.
    virtual void becameShown() {}
    virtual void becameHidden() {}
    UiSystem* ui() const { return ui_; }

private:
    friend class UiSystem;
    Vec4 rect_{0};
    UiSystem* ui_ = nullptr;
    uint64_t serial_ = 0;
    bool registered_ = false;
};

}  // namespace engine
