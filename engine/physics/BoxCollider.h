#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box around `center` (object space) with edge lengths `size`.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}

    Vec3 center() const { return center_; }
    // Finite values only; others are refused with a logged message.
    void setCenter(const Vec3& center);
    Vec3 size() const { return size_; }
    // Every edge finite and above 0; others are refused with a logged message.
    void setSize(const Vec3& size);

private:
    Vec3 center_{0};  // m, object space
    Vec3 size_{1};    // m, edge lengths
};

}  // namespace engine
