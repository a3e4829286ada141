#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"

namespace engine {

class RigidBody;
class PhysicsSystem;
namespace physics_detail {
struct ColliderRec;
class PhysicsWorld;
}  // namespace physics_detail

// Base of the box, sphere, capsule and mesh colliders. A collider belongs to the nearest
// enabled RigidBody at or above its object, unless a body of its own sits in between;
// with no body above it, it is static. Its layer is its object's layer, read when a query
// or event needs it. Changes to the shape, the trigger flag or the hierarchy take effect
// before the next physics step and before the next query.
//
// The object's world scale applies to the shape (boxes per axis, spheres by the largest
// axis, capsules by the largest axis across them and their own axis along them).
class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule, Mesh };

    ~Collider() override;

    Kind kind() const { return kind_; }
    bool isTrigger() const { return trigger_; }
    // May change at any time: a trigger takes part in no contact and is never part of its
    // body's shape; pairs that already overlap are not entered again.
    void setTrigger(bool trigger);
    float friction() const { return friction_; }
    // 0 or more; other values are refused with a message logged once per object and field.
    void setFriction(float friction);
    float bounciness() const { return bounciness_; }
    // 0..1; other values are refused with a message logged once per object and field.
    void setBounciness(float bounciness);

    // The world box around the collider as the physics world holds it (after pending
    // changes are applied). Without a physics world: an empty box at the object.
    Bounds bounds() const;
    // The body this collider is part of, or null when it is static or not in a world.
    RigidBody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

protected:
    explicit Collider(Kind kind) : kind_(kind) {}
    // Subclasses call this after a change of their shape values.
    void shapeChanged();
    // Logs a refused value once per object and field.
    void refuse(const char* field, const char* why) const;

private:
    friend class physics_detail::PhysicsWorld;
    Kind kind_;
    bool trigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0;
    physics_detail::PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderRec* rec_ = nullptr;
};

}  // namespace engine
