#pragma once

namespace game {

// Where the readers of the input hub take their commands from.
enum class ControlMode : int {
    simple = 1,  // the engine's named axes, buttons and keys
    touch = 2,   // the commands that the on-screen controls set on GameControl
};

}  // namespace game
