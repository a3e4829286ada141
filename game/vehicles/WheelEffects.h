#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Component;
class GameObject;
class ParticleSystem;
class Template;
}  // namespace engine

namespace game {

// A vehicle wheel's particle-and-sound object, as the car and bike controllers make it on
// the wheel's first ground contact: an instance of the controller's template, named
// "WheelParticle", a child of the vehicle, with an audio source of its own (volume 0.2,
// heard to 50 units, fully positional, Doppler level 5, custom roll-off).
struct WheelEffects {
    engine::Ref<engine::AudioSource> sound;         // the source added to the object
    engine::Ref<engine::ParticleSystem> particles;  // the template's particle system, if any

    // Makes the object from `tpl` at `at` (no rotation) under `vehicle`'s object and returns
    // it. A template without a particle system is reported once under `controller`.
    engine::GameObject& make(engine::Component& vehicle, const engine::Template& tpl, const engine::Vec3& at,
                             std::string_view controller);
};

}  // namespace game
