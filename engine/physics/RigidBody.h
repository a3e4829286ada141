#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

namespace physics_detail {
struct BodyRec;
class PhysicsWorld;
}  // namespace physics_detail

// How addForce and addTorque read their value.
enum class ForceMode {
    Force,           // N (N*m): spread over the next physics step, divided by the mass
    Acceleration,    // m/s^2 (rad/s^2): spread over the next physics step, mass ignored
    Impulse,         // N*s (N*m*s): applied at once, divided by the mass
    VelocityChange,  // m/s (rad/s): applied at once, mass ignored
};

// Axes a body may not move along (world axes) or turn about (the body's own axes, so that
// a bike frozen about its forward axis stays upright whichever way it heads).
struct RigidbodyConstraints {
    enum : uint32_t {
        None = 0,
        FreezePositionX = 1u << 0,
        FreezePositionY = 1u << 1,
        FreezePositionZ = 1u << 2,
        FreezeRotationX = 1u << 3,
        FreezeRotationY = 1u << 4,
        FreezeRotationZ = 1u << 5,
        FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
        FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
        FreezeAll = FreezePosition | FreezeRotation,
    };
};

// A body moved by the physics world. Its shape is made of the colliders at and below its
// object that have no nearer body of their own. A dynamic body writes its pose to the
// transform after every physics step; game code that writes the transform (or a parent's)
// moves the body there before the next step, keeping its velocity. A kinematic body
// follows its transform, also as the child of a moving object, and pushes dynamic bodies
// without being pushed. Bodies that are ancestors or descendants of each other in the
// hierarchy never touch (a seated driver never pushes the car).
//
// Every call may be made at any time; values are kept when the component is disabled.
// Non-finite vectors and out-of-range values are refused with a message logged once per object and field.
class RigidBody : public Component {
public:
    ~RigidBody() override;

    float mass() const { return mass_; }
    void setMass(float kg);  // above 0
    float drag() const { return drag_; }
    // 1/s, 0 or more: each step the velocity is divided by (1 + drag * dt).
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);  // 1/s, 0 or more, as drag
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);
    // Whether the transform shows a pose between the last two steps in frames that fall
    // between them (smooth drawing at any frame rate); off by default.
    bool interpolate() const { return interpolate_; }
    void setInterpolate(bool on) { interpolate_ = on; }
    uint32_t constraints() const { return constraints_; }
    void setConstraints(uint32_t constraints);

    Vec3 velocity() const;         // m/s, world
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // rad/s, world
    void setAngularVelocity(const Vec3& w);
    // Velocity of the body at a world point (m/s).
    Vec3 pointVelocity(const Vec3& worldPoint) const;

    // Object space. Until it is set, the centre of the colliders' volumes.
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    // Principal moments about the centre of mass along the object's axes (kg*m^2).
    Vec3 inertiaTensor() const;

    // The body's pose in the physics world (the transform may show an interpolated one).
    Vec3 position() const;
    Quat rotation() const;
    // Moves the body at the next step: a kinematic body glides there within the step
    // (pushing what is in the way), a dynamic one is placed there keeping its velocity.
    void movePosition(const Vec3& position);
    void moveRotation(const Quat& rotation);

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);

    // A body at rest for a while sleeps until something touches or pushes it.
    bool isSleeping() const;
    void sleep();
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

private:
    friend class physics_detail::PhysicsWorld;
    bool refuse(const char* field, const char* why) const;
    bool checked(const char* field, const Vec3& v) const;

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool kinematic_ = false;
    bool interpolate_ = false;
    uint32_t constraints_ = RigidbodyConstraints::None;
    bool comSet_ = false;
    Vec3 com_{0};
    // Velocities given before the body is in a world.
    Vec3 velocity_{0};
    Vec3 angularVelocity_{0};
    physics_detail::PhysicsWorld* world_ = nullptr;
    physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace engine
