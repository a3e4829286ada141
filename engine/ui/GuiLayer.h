#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Texture;

// The Dear ImGui context behind Gui for one UI system: a pass runs from begin() to
// end(), and its labels are then kept as UI quads for drawing.
class GuiLayer {
public:
    GuiLayer();
    ~GuiLayer();
    GuiLayer(const GuiLayer&) = delete;
    GuiLayer& operator=(const GuiLayer&) = delete;

    void begin(Vec2 screenSize, float deltaTime);
    void end();
    // The labels of the last finished pass.
    const UiDrawList& drawList() const { return drawList_; }
    // The pass running now, or nullptr.
    static GuiLayer* current();

    void label(const GuiRect& rect, std::string_view text, const GuiStyle& style);
    Vec4 color = Vec4(1);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    UiDrawList drawList_;
};

}  // namespace engine
