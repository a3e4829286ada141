#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/WheelFrictionCurve.h"
#include "engine/physics/WheelHit.h"

namespace engine {

class RigidBody;
namespace physics_detail {
struct WheelRec;
class PhysicsWorld;
class WheelSolver;
}  // namespace physics_detail

// The spring of a wheel's suspension.
struct SuspensionSpring {
    float spring = 30000;        // N/m, above 0
    float damper = 2500;         // N*s/m, 0 or more
    float targetPosition = 0.5f;  // 0..1: fraction of the travel, up from full extension,
                                  // where the wheel rests under its sprung mass
};

// A wheel of the nearest rigid body at or above its object: one ray per step from the
// object's position (the top of the travel) down its own -Y axis, ignoring the body's own
// colliders (and those of bodies below it) and all triggers. It pushes the body up with a
// spring and damper along the object's up axis, and passes forward and sideways tyre
// forces to the ground through its friction curves; its spin follows motor and brake
// torque and the ground.
//
// Tyre forces: each tyre's forward and sideways force per load follow its friction curves
// (see WheelFrictionCurve.h) and together never pass `gripLimit` times the load: the two
// share one friction ellipse, so a wheel that spends its grip braking, locked or spinning
// has little left for cornering and slides. A car's cornering and braking are therefore
// capped near gripLimit * g whatever the curves' values (by default a dry road's).
//
// Spin: a wheel rolls with the ground (its mass turning with it) unless its torques exceed
// what its tyre passes. Brake torque beyond that locks the wheel; a brake that can hold it
// against all the tyre passes holds it still, so a braked car stands on a slope. Motor
// torque beyond it spins the wheel up against the tyre's pull, at the rate its mass gives,
// never past kMaxRpm. As soon as the torque drops back within the tyre's reach the wheel
// rolls again: the momentum of a spin or a lock never drives the car on or holds it back,
// so a car whose throttle is released does not speed up. A wheel that slides along its
// direction (locked or spinning) grips against the way it slides, which leaves little
// grip across it: a locked or spinning axle slides out sideways.
//
// Rest compression: targetPosition * suspensionDistance + (load - sprungMass * g) / spring,
// where the sprung mass is the body's mass shared out among its enabled wheels by their
// layout around the centre of mass, so an unloaded car rests at the target position.
// Stable at 50 steps per second with springs of 20000-40000 N/m, dampers up to 5000 N*s/m
// and wheel masses up to 1000 kg: forces are solved per step for all wheels of a body
// together, never more than the tyres and brakes can pass.
//
// Setters refuse bad values (non-finite, a radius or mass of 0 or less, a negative
// suspension distance, brake torque or grip limit, a spring of 0 or less, a negative
// damper, a target outside 0..1, an unusable curve) with a message logged once per object and field and keep the old value. Motor
// torque, brake torque and steer angle hold until set again. A disabled wheel applies
// nothing and reports no ground.
class WheelCollider : public Component {
public:
    ~WheelCollider() override;

    float radius() const { return radius_; }
    void setRadius(float metres);
    float mass() const { return mass_; }
    void setMass(float kg);
    float suspensionDistance() const { return suspensionDistance_; }
    void setSuspensionDistance(float metres);
    const SuspensionSpring& suspensionSpring() const { return spring_; }
    void setSuspensionSpring(const SuspensionSpring& spring);
    // Object space offset of the top of the travel.
    Vec3 center() const { return center_; }
    void setCenter(const Vec3& local);
    const WheelFrictionCurve& forwardFriction() const { return forward_; }
    void setForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& sidewaysFriction() const { return sideways_; }
    void setSidewaysFriction(const WheelFrictionCurve& curve);
    // Most tyre force per load, forward and sideways together: about 1.0-1.3 for a tyre on
    // a dry road (the default), less on grass or sand. Finite and 0 or more.
    static constexpr float kRoadGrip = 1.15f;
    // The fastest a wheel ever turns, grounded or in the air (rpm).
    static constexpr float kMaxRpm = 10000.0f;
    float gripLimit() const { return gripLimit_; }
    void setGripLimit(float forcePerLoad);

    float motorTorque() const { return motorTorque_; }
    void setMotorTorque(float newtonMetres);  // positive drives forward
    float brakeTorque() const { return brakeTorque_; }
    void setBrakeTorque(float newtonMetres);  // 0 or more
    float steerAngle() const { return steerAngle_; }
    // Degrees about the object's up axis; positive turns the wheel to the right.
    void setSteerAngle(float degrees);

    // Revolutions per minute; positive rolling forward.
    float rpm() const;
    bool isGrounded() const;
    // The contact of the last step, if the wheel touched anything.
    std::optional<WheelHit> groundHit() const;
    // Where the wheel's model goes: centre and rotation (steer and spin included).
    void worldPose(Vec3& position, Quat& rotation) const;
    // kg, this wheel's share of the body's mass; 0 without a body.
    float sprungMass() const;
    RigidBody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class physics_detail::PhysicsWorld;
    friend class physics_detail::WheelSolver;
    bool refuse(const char* field, const char* why) const;
    void changed();

    float radius_ = 0.4f;              // m
    float mass_ = 25;                  // kg
    float suspensionDistance_ = 0.2f;  // m
    SuspensionSpring spring_;
    Vec3 center_{0};
    WheelFrictionCurve forward_{1.0f, 1.0f, 2.0f, 0.6f, 1.0f};
    WheelFrictionCurve sideways_{0.25f, 1.0f, 0.6f, 0.7f, 1.0f};
    float gripLimit_ = kRoadGrip;  // force per load
    float motorTorque_ = 0;  // N*m
    float brakeTorque_ = 0;  // N*m
    float steerAngle_ = 0;   // degrees
    physics_detail::PhysicsWorld* world_ = nullptr;
    physics_detail::WheelRec* rec_ = nullptr;
};

}  // namespace engine
