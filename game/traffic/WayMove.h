#pragma once

#include <cstdint>

namespace game {

// Which links a traffic driver follows along its path. Stored as a 32-bit integer.
enum class WayMove : int32_t {
    Center = 1,  // follows no link: keeps heading for the way point it has
    Right = 2,   // follows nextNode links: forward along the path
    Left = 3,    // follows previousNode links: backward along the path
};

}  // namespace game
