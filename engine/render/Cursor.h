#pragma once

namespace engine {

// The system pointer cursor of the window (no effect without one).
class Cursor {
public:
    static bool visible();
    static void setVisible(bool visible);
};

}  // namespace engine
