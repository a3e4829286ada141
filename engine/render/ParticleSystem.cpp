#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

namespace {
float safe(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }
constexpr float kGravity = 9.81f;
}  // namespace

ParticleSystem::ParticleSystem() : material_(Material::create("Particles", Shader::Particles)) {}
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::awake() {
    // Seeded from the world's seed and the component's slot: the same run gives the same
    // smoke, and the game's own random draws are not disturbed.
    rng_ = (world().options().seed + 1) * 0x9e3779b97f4a7c15ull ^ (uint64_t(id().index) + 1) * 2654435761ull;
    if (rng_ == 0) rng_ = 1;
}

void ParticleSystem::onEnable() {
    registry_ = &RenderRegistry::of(scene());
    registry_->add(*this);
}

void ParticleSystem::onDisable() {
    RenderRegistry::of(scene()).remove(*this);
    registry_ = nullptr;
}

void ParticleSystem::wake() {
    if (registry_ != nullptr && !stepped_) registry_->wake(*this);
}

void ParticleSystem::setStartColor(const Vec4& c) {
    for (int i = 0; i < 4; ++i) settings_.startColor[i] = std::isfinite(c[i]) ? c[i] : 0.0f;
}

float ParticleSystem::random01() {
    // xorshift64*: cheap, and independent of other users of the world's generator.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return float((rng_ * 2685821657736338717ull) >> 40) / float(1 << 24);
}

void ParticleSystem::spawnOne() {
    const ParticleSettings& s = settings_;
    // A direction within the cone around the emit direction.
    const Vec3 axis = math::normalizeSafe(s.direction, Vec3(0, 1, 0));
    const float cone = std::clamp(safe(s.spreadAngle), 0.0f, 180.0f) * math::kDeg2Rad;
    const float cosT = 1 - random01() * (1 - std::cos(cone));
    const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
    const float phi = random01() * 2 * math::kPi;
    const Quat toAxis = math::fromToRotation(Vec3(0, 0, 1), axis);
    Vec3 dir = toAxis * Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
    Vec3 pos(0);
    if (s.worldSpace) {
        dir = transform().transformDirection(dir);
        pos = transform().position();
    }
    particles_.push_back({pos, dir * safe(s.startSpeed), 0.0f, std::max(1e-3f, safe(s.lifetime))});
}

void ParticleSystem::emit(int count) {
    if (count > 0) wake();
    const size_t cap = size_t(std::max(0, settings_.maxParticles));
    for (int i = 0; i < count && particles_.size() < cap; ++i) spawnOne();
}

void ParticleSystem::clear() {
    particles_.clear();
    emitDebt_ = 0;
}

void ParticleSystem::simulate(float dt) {
    dt = safe(dt);
    if (dt == 0) return;
    if (particles_.empty() && !settings_.emitting) {  // idle (a parked car's wheel dust)
        emitDebt_ = 0;
        return;
    }
    const float drag = std::exp(-safe(settings_.drag) * dt);
    const float g = std::isfinite(settings_.gravity) ? settings_.gravity * kGravity : 0.0f;
    // One pass: each particle moves on, and those that outlived their lifetime are dropped
    // (the others keep their order).
    auto kept = particles_.begin();
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= g * dt;
        p.velocity *= drag;
        p.position += p.velocity * dt;
        if (!(p.age >= p.lifetime)) *kept++ = p;
    }
    particles_.erase(kept, particles_.end());
    if (settings_.emitting) {
        // A full system does not bank particles for later; nor can a huge rate ask for
        // more than the system holds (so the count always fits an int).
        const size_t cap = size_t(std::max(0, settings_.maxParticles));
        emitDebt_ = std::min(emitDebt_ + safe(settings_.rate) * dt, float(cap) + 1.0f);
        const int n = int(std::floor(emitDebt_));
        emitDebt_ -= float(n);
        if (particles_.size() >= cap) emitDebt_ = 0;
        emit(n);
    } else {
        emitDebt_ = 0;
    }
}

Vec4 ParticleSystem::colorOf(const Particle& p) const {
    const float t = math::clamp01(p.age / p.lifetime);
    Vec4 c = settings_.startColor;
    c.a *= math::lerp(1.0f, math::clamp01(std::isfinite(settings_.fadeOut) ? settings_.fadeOut : 1.0f), t);
    // Fade in over the first tenth of the life so that puffs do not pop.
    c.a *= math::clamp01(t * 10);
    return c;
}

float ParticleSystem::sizeOf(const Particle& p) const {
    const float t = math::clamp01(p.age / p.lifetime);
    return math::lerpUnclamped(safe(settings_.startSize), safe(settings_.endSize), t);
}

Aabb ParticleSystem::bounds() const {
    Aabb box;
    const Mat4* local = settings_.worldSpace ? nullptr : &transform().localToWorld();
    for (const Particle& p : particles_) {
        const Vec3 w = local ? Vec3(*local * Vec4(p.position, 1)) : p.position;
        const float h = sizeOf(p) * 0.5f;
        box.encapsulate(w - Vec3(h));
        box.encapsulate(w + Vec3(h));
    }
    return box;
}

}  // namespace engine
