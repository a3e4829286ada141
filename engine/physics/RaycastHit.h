#pragma once

#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;
class GameObject;

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

// The nearest hit of a ray, line or sphere cast. The pointers stay valid until the end of
// the frame (destruction is deferred), unless an object is destroyed immediately.
struct RaycastHit {
    Vec3 point{0};       // world space; for a sphere cast, the contact on the surface hit
    Vec3 normal{0};      // world space, unit, pointing away from the surface hit
    float distance = 0;  // m, along the cast from its origin
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  // the body the collider belongs to; null for a static one
    GameObject* gameObject = nullptr;  // the collider's object
    bool isTrigger = false;
    int triangleIndex = -1;  // for a mesh collider, the triangle hit
};

}  // namespace engine
