/*
 * Filters the numbers a light is given before they are stored, and keeps the light listed in its
 * scene's RenderRegistry from onEnable to onDisable.
 */
#include "engine/render/Light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

namespace {
float nonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }
}  // namespace

void Light::setColor(const Vec3& rgb) {
    for (int i = 0; i < 3; ++i) color_[i] = std::isfinite(rgb[i]) ? std::max(0.0f, rgb[i]) : 0.0f;
}
void Light::setIntensity(float intensity) { intensity_ = nonNegative(intensity); }
void Light::setRange(float range) { range_ = nonNegative(range); }
// Unlike the other setters, a non-finite value leaves the old angle in place; 200 is stored as
// 179.
void Light::setSpotAngle(float degrees) {
    if (std::isfinite(degrees)) spotAngle_ = std::clamp(degrees, 1.0f, 179.0f);
}
void Light::setAmbient(float a) { ambient_ = nonNegative(a); }

void Light::onEnable() { RenderRegistry::of(scene()).add(*this); }
void Light::onDisable() { RenderRegistry::of(scene()).remove(*this); }

}  // namespace engine
