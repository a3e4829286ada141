#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

// A light on its object: directional lights shine along the object's forward axis (+Z),
// point lights from its position, spot lights from its position along forward within
// `spotAngle`. The light is off while the component is disabled (enabled flag) or its
// intensity is 0. The renderer uses the 8 strongest lights of a frame (directional first).
class Light : public Component {
public:
    LightType type() const { return type_; }
    void setType(LightType t) { type_ = t; }
    // Colour in 0..1 per channel, multiplied by intensity (non-finite parts become 0).
    Vec3 color() const { return color_; }
    void setColor(const Vec3& rgb);
    // 0 and up (negative or NaN becomes 0); 1 is the plain colour, brake lights go to 8.
    float intensity() const { return intensity_; }
    void setIntensity(float intensity);
    // World units a point or spot light reaches (0 and up); it fades to nothing there.
    float range() const { return range_; }
    void setRange(float range);
    // Full cone angle of a spot light in degrees, kept within 1..179.
    float spotAngle() const { return spotAngle_; }
    void setSpotAngle(float degrees);
    // Scales the scene's ambient colour by this light's colour (directional lights only).
    float ambient() const { return ambient_; }
    void setAmbient(float a);

    void onEnable() override;
    void onDisable() override;

private:
    LightType type_ = LightType::Directional;
    Vec3 color_{1, 0.96f, 0.9f};
    float intensity_ = 1;
    float range_ = 10;
    float spotAngle_ = 30;
    float ambient_ = 1;
};

}  // namespace engine
