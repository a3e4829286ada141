#pragma once

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace game {

// The get-in hint of the keyboard control mode: a key cap "F" and "Get in" low in the
// middle of the screen. Vehicle entry shows it while the player stands by a vehicle's
// handle trigger, as it shows the get-in button of the touch mode.
class GetInPrompt {
public:
    static constexpr const char* kKey = "F";
    static constexpr const char* kCaption = "Get in";

    // Builds the hint into `scene`, hidden, and makes it the input hub's get-in control
    // (the scene's GameControl); returns its root object. Call after the hub exists (also
    // while the scene is being built).
    static engine::GameObject& build(engine::Scene& scene);
};

}  // namespace game
