#pragma once

namespace engine {

class Scene;

// An engine service that takes part in the frame (physics, animation, rendering, UI,
// audio, navigation). The world calls its systems in the order they were added, at the
// points of World::tick named below; all of them are optional.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void sceneLoaded(Scene& /*scene*/) {}
    virtual void sceneUnloading(Scene& /*scene*/) {}
    // After input sampling, before the physics steps (pointer routing, on-screen controls).
    virtual void beginFrame(float /*unscaledDeltaTime*/) {}
    // After the physics-step hooks of one fixed step: the simulation and its events.
    virtual void physicsStep(float /*fixedDeltaTime*/) {}
    // After the frame hooks and routines: animators, root motion, IK.
    virtual void animate(float /*deltaTime*/) {}
    // In the marker view, before each component's editor-marker hook (drawing state).
    virtual void beforeMarkers() {}
    // After the after-frame hooks and markers: audio listener, particles, drawing the 3D view.
    virtual void render() {}
    // Around the immediate-mode GUI hooks.
    virtual void beginGui() {}
    virtual void endGui() {}
    // After the GUI: presenting the frame.
    virtual void endFrame() {}
};

}  // namespace engine
