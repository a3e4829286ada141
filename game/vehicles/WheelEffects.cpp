/*
 * Builds the child object that carries one wheel's sound and particles, and keeps a reference to
 * each part. The sound source is added here in code, while the particle system has to come with
 * the template, so only `particles` can end up null.
 */
#include "game/vehicles/WheelEffects.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/render/ParticleSystem.h"

namespace game {

engine::GameObject& WheelEffects::make(engine::Component& vehicle, const engine::Template& tpl, const engine::Vec3& at,
                                       std::string_view controller) {
    engine::GameObject& o = vehicle.scene().instantiate(tpl, at, engine::math::identity(), &vehicle.transform());
    o.setName("WheelParticle");
    auto& source = o.addComponent<engine::AudioSource>();
    source.setVolume(0.2f);
    source.setMaxDistance(50);
    source.setSpatialBlend(1);
    source.setDopplerLevel(5);
    source.setRolloffMode(engine::AudioRolloffMode::Custom);
    sound = &source;
    particles = o.getComponentInChildren<engine::ParticleSystem>(true);
    // The object is still returned with its sound. The message key holds the controller's name but
    // not the template's, so one controller reports once, whichever template lacks particles.
    if (!particles)
        engine::Log::once(std::string(controller) + ".noParticleSystem",
                          std::string(controller) + ": the wheel particle template '" + tpl.name() +
                              "' has no ParticleSystem; its wheels show no particles");
    return o;
}

}  // namespace game
