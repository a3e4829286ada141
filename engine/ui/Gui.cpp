/*
 * Forwards the label calls to the GuiLayer whose pass is running; outside a pass colours read as
 * white and setting one does nothing.
 */
#include "engine/ui/Gui.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/GuiLayer.h"

namespace engine {

GuiStyle Gui::labelStyle() { return GuiStyle{}; }

void Gui::setColor(const Vec4& c) {
    // One NaN or infinite component makes the whole sum non-finite, so a single test covers all
    // four.
    if (GuiLayer* g = GuiLayer::current()) g->color = std::isfinite(c.r + c.g + c.b + c.a) ? c : Vec4(1);
}

Vec4 Gui::color() {
    GuiLayer* g = GuiLayer::current();
    return g ? g->color : Vec4(1);
}

void Gui::label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    if (GuiLayer* g = GuiLayer::current()) {
        g->label(rect, text, style);
    } else {
        Log::once("gui-outside", "gui: a label was drawn outside the GUI pass and is not shown");
    }
}

bool Gui::inPass() { return GuiLayer::current() != nullptr; }

}  // namespace engine
