#include "engine/render/Cursor.h"

namespace engine {

namespace {
bool& cursorVisible() {
    static bool visible = true;
    return visible;
}
}  // namespace

// The render system shows or hides the window's cursor from this at each drawn frame.
bool Cursor::visible() { return cursorVisible(); }
void Cursor::setVisible(bool visible) { cursorVisible() = visible; }

}  // namespace engine
