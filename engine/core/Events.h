#pragma once

#include "engine/core/Math.h"

namespace engine {

// Pointer pressed on, or dragged over, an object's collider.
struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0};       // pixels, origin bottom-left
    Vec2 delta{0};          // pixels moved since the last event
    Vec3 worldPoint{0};     // where the ray through the pointer met the collider
};

// A drag anywhere on the screen (not on a UI control).
struct DragEventData {
    int pointerId = 0;
    Vec2 position{0};       // pixels, origin bottom-left
    Vec2 delta{0};          // pixels moved since the last event
};

}  // namespace engine
