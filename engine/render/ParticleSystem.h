#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Aabb.h"
#include "engine/render/Material.h"

namespace engine {

class RenderRegistry;

// Settings of a particle system; units in the comments. Bad values (negative, NaN) are
// taken as 0 when the system steps, except maxParticles, which is at least 0.
struct ParticleSettings {
    bool emitting = true;          // emission on or off; live particles finish either way
    float rate = 20;               // particles per second of game time while emitting
    Vec4 startColor{1};            // r, g, b, a of new particles
    float lifetime = 1.5f;         // s a particle lives
    float startSize = 0.4f;        // m, billboard edge length at birth
    float endSize = 1.0f;          // m at the end of its life (grows or shrinks linearly)
    float startSpeed = 1.5f;       // m/s at birth
    float spreadAngle = 25;        // degrees around the emit direction (cone half angle)
    Vec3 direction{0, 1, 0};       // emit direction in the object's space
    float gravity = 0;             // multiple of 9.81 m/s² pulling down (world -Y)
    float drag = 0.5f;             // 1/s, velocity lost per second
    float fadeOut = 1;             // 0..1: alpha at the end of life relative to the start
    int maxParticles = 500;        // live particles at most; emission waits when full
    bool worldSpace = true;        // particles stay where they were born as the object moves
};

// A CPU particle system drawn as camera-facing billboards (dust, smoke, sparks at the
// wheels). It steps in the render phase with the frame's game time (paused time stops it)
// and draws with its material (a Particles material by default). Its random draws come
// from its own generator seeded from the world's, so runs stay reproducible.
class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float lifetime;
    };

    ParticleSystem();
    ~ParticleSystem() override;

    // The settings to change: each call wakes an idle system (see idle()), so a change is
    // made through a fresh call, not through a reference kept from an earlier frame.
    ParticleSettings& settings() {
        wake();
        return settings_;
    }
    const ParticleSettings& settings() const { return settings_; }
    // Shorthands for the settings most often switched by game code.
    bool emitting() const { return settings_.emitting; }
    void setEmitting(bool on) {
        settings_.emitting = on;
        if (on) wake();
    }
    Vec4 startColor() const { return settings_.startColor; }
    void setStartColor(const Vec4& c);

    // Adds `count` particles now (bursts), up to maxParticles.
    void emit(int count);
    // Removes every live particle.
    void clear();
    // Advances by `dt` seconds (the render system calls this once a frame).
    void simulate(float dt);
    // Nothing alive, no emission and nothing owed of it: a step changes nothing. The
    // render system steps an idle system again only once it may emit (emission switched
    // on, its settings changed, a burst).
    bool idle() const { return particles_.empty() && !settings_.emitting && emitDebt_ == 0; }

    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }
    // World-space box around the live particles (empty when none).
    Aabb bounds() const;

    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    // Colour and size of one particle now (for drawing and tests).
    Vec4 colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderRegistry;
    float random01();
    void spawnOne();
    void wake();

    ParticleSettings settings_;
    std::vector<Particle> particles_;
    std::shared_ptr<Material> material_;
    float emitDebt_ = 0;
    uint64_t rng_ = 0x9e3779b97f4a7c15ull;
    RenderRegistry* registry_ = nullptr;  // while enabled
    bool stepped_ = false;                // in the registry's systems to step
};

}  // namespace engine
