/*
 * Registers the listener with the world's AudioSystem, if there is one, while enabled.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

void AudioListener::onEnable() {
    if (auto* s = world().system<AudioSystem>()) s->add(*this);
}

void AudioListener::onDisable() {
    // Enabling again starts without a previous position.
    hasLastPosition_ = false;
    if (auto* s = world().system<AudioSystem>()) s->remove(*this);
}

}  // namespace engine
