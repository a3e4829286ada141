#pragma once

#include "engine/audio/AudioSystem.h"
#include "engine/net/Http.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class World;
class PhysicsSystem;
class NavigationSystem;
class AnimationSystem;

struct EngineSystemsOptions {
    RenderSettings render;
    AudioSettings audio;
    UiSettings ui;
    HttpSettings http;
};

struct EngineSystems {
    PhysicsSystem* physics = nullptr;
    NavigationSystem* navigation = nullptr;
    AnimationSystem* animation = nullptr;
    AudioSystem* audio = nullptr;
    RenderSystem* render = nullptr;
    UiSystem* ui = nullptr;
    Http* http = nullptr;
};

// Adds the engine's services to a world in the order the frame needs them: physics,
// navigation, animation, audio, rendering, the UI (it draws as an overlay of the
// renderer, so it comes after it) and web requests. Pointer presses on 3D objects are
// routed through the physics ray cast. Call once, before the first scene is loaded.
EngineSystems installEngineSystems(World& world, const EngineSystemsOptions& options = {});

}  // namespace engine
