#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule around `center` along one of the object's axes. `height` is the whole length
// from cap to cap; a height below twice the radius makes it a sphere.
class CapsuleCollider : public Collider {
public:
    enum class Direction { X = 0, Y = 1, Z = 2 };

    CapsuleCollider() : Collider(Kind::Capsule) {}

    Vec3 center() const { return center_; }
    // Finite values only; others are refused with a logged message.
    void setCenter(const Vec3& center);
    float radius() const { return radius_; }
    // Finite and above 0; others are refused with a logged message.
    void setRadius(float radius);
    float height() const { return height_; }
    // Finite and 0 or more; others are refused with a logged message.
    void setHeight(float height);
    Direction direction() const { return direction_; }
    void setDirection(Direction direction);

private:
    Vec3 center_{0};       // m, object space
    float radius_ = 0.5f;  // m
    float height_ = 2.0f;  // m, cap to cap
    Direction direction_ = Direction::Y;
};

}  // namespace engine
