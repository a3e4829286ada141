#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere around `center` (object space).
class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}

    Vec3 center() const { return center_; }
    // Finite values only; others are refused with a logged message.
    void setCenter(const Vec3& center);
    float radius() const { return radius_; }
    // Finite and above 0; others are refused with a logged message.
    void setRadius(float radius);

private:
    Vec3 center_{0};     // m, object space
    float radius_ = 0.5f;  // m
};

}  // namespace engine
