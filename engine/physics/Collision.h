#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;
class GameObject;

// One point of contact, seen from the side that receives the event.
struct ContactPoint {
    Vec3 point{0};         // world space, midway between the two surfaces
    Vec3 normal{0};        // unit, pointing from the other collider toward this one
    float separation = 0;  // m, negative while the two overlap
};

// What a component hears when a collision begins or lasts. Built once per pair and step
// and valid only during the call; `collider`, `rigidbody` and `gameObject` are the other
// side's.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other collider's body; null when it is static
    GameObject* gameObject = nullptr;  // the other collider's object
    Collider* thisCollider = nullptr;  // the collider of the receiving side
    // Velocity of the other side minus that of this side at the contact (m/s, world), as
    // it was at the start of the step, before the contact was resolved.
    Vec3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;
};

}  // namespace engine
