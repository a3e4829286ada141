/*
 * Holds a wheel's settings and reports the state that the physics world keeps for it in its
 * record. Setters check a value and store it in the component; only a new centre also tells the
 * world at once, through changed(). The readers take spin, contact and compression from the record
 * as it stands and give neutral values when there is none, while attachedRigidbody flushes pending
 * changes first. Enabling adds the wheel to the world, and disabling or destroying it takes it
 * out.
 */
#include "engine/physics/WheelCollider.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

WheelCollider::~WheelCollider() {
    if (world_ != nullptr) world_->removeWheel(*this);
}

void WheelCollider::onEnable() {
    PhysicsSystem* system = world().system<PhysicsSystem>();
    if (system == nullptr) {
        // Shares its key with RigidBody's message, so a world without the system logs it once for
        // both.
        Log::once("physics.noSystem", "no PhysicsSystem in the world: colliders and bodies do nothing");
        return;
    }
    system->impl().addWheel(*this);
}

void WheelCollider::onDisable() {
    if (world_ != nullptr) world_->removeWheel(*this);
}

bool WheelCollider::refuse(const char* field, const char* why) const {
    Log::once("physics.refused.WheelCollider." + std::string(field) + "." + std::to_string(id().asInteger()),
              "WheelCollider on '" + gameObject().name() + "': " + field + " refused, " + why +
                  "; the old value is kept",
              Log::Level::Error);
    return false;
}

void WheelCollider::changed() {
    if (world_ != nullptr) world_->wheelChanged(*this);
}

void WheelCollider::setRadius(float metres) {
    if (!(metres > 0) || !std::isfinite(metres)) {
        refuse("radius", "must be finite and above 0");
        return;
    }
    radius_ = metres;
}

void WheelCollider::setMass(float kg) {
    if (!(kg > 0) || !std::isfinite(kg)) {
        refuse("mass", "must be finite and above 0");
        return;
    }
    mass_ = kg;
}

void WheelCollider::setSuspensionDistance(float metres) {
    if (!(metres >= 0) || !std::isfinite(metres)) {
        refuse("suspensionDistance", "must be finite and 0 or more");
        return;
    }
    suspensionDistance_ = metres;
}

void WheelCollider::setSuspensionSpring(const SuspensionSpring& spring) {
    // Each part is checked before anything is stored, so one bad part leaves the whole old spring
    // in place.
    if (!(spring.spring > 0) || !std::isfinite(spring.spring)) {
        refuse("suspensionSpring.spring", "must be finite and above 0");
        return;
    }
    if (!(spring.damper >= 0) || !std::isfinite(spring.damper)) {
        refuse("suspensionSpring.damper", "must be finite and 0 or more");
        return;
    }
    // NaN fails both comparisons and is refused, so no separate isfinite is needed.
    if (!(spring.targetPosition >= 0 && spring.targetPosition <= 1)) {
        refuse("suspensionSpring.targetPosition", "must be within 0..1");
        return;
    }
    spring_ = spring;
}

void WheelCollider::setCenter(const Vec3& local) {
    if (!math::isFinite(local)) {
        refuse("center", "must be finite");
        return;
    }
    center_ = local;
    changed();
}

void WheelCollider::setForwardFriction(const WheelFrictionCurve& curve) {
    // An empty string means the curve is usable. The pointer is read without a null test, so
    // problem() must always return a string.
    if (const char* why = curve.problem(); *why != '\0') {
        refuse("forwardFriction", why);
        return;
    }
    forward_ = curve;
}

void WheelCollider::setSidewaysFriction(const WheelFrictionCurve& curve) {
    if (const char* why = curve.problem(); *why != '\0') {
        refuse("sidewaysFriction", why);
        return;
    }
    sideways_ = curve;
}

void WheelCollider::setGripLimit(float forcePerLoad) {
    // Zero is accepted and means no grip at all; infinity is not a way to lift the limit.
    if (!(forcePerLoad >= 0) || !std::isfinite(forcePerLoad)) {
        refuse("gripLimit", "must be finite and 0 or more");
        return;
    }
    gripLimit_ = forcePerLoad;
}

void WheelCollider::setMotorTorque(float newtonMetres) {
    if (!std::isfinite(newtonMetres)) {
        refuse("motorTorque", "must be finite");
        return;
    }
    motorTorque_ = newtonMetres;
}

void WheelCollider::setBrakeTorque(float newtonMetres) {
    if (!(newtonMetres >= 0) || !std::isfinite(newtonMetres)) {
        refuse("brakeTorque", "must be finite and 0 or more");
        return;
    }
    brakeTorque_ = newtonMetres;
}

void WheelCollider::setSteerAngle(float degrees) {
    if (!std::isfinite(degrees)) {
        refuse("steerAngle", "must be finite");
        return;
    }
    steerAngle_ = degrees;
}

float WheelCollider::rpm() const {
    // Turns radians per second into revolutions per minute: an omega of 10 gives about 95.5.
    return rec_ != nullptr ? rec_->omega * 60.0f / (2 * math::kPi) : 0.0f;
}

bool WheelCollider::isGrounded() const { return rec_ != nullptr && rec_->body != nullptr && rec_->grounded; }

std::optional<WheelHit> WheelCollider::groundHit() const {
    if (!isGrounded()) return std::nullopt;
    return rec_->hit;
}

void WheelCollider::worldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    const float compression = isGrounded() ? rec_->compression : 0.0f;
    // In the air the compression counts as 0, so the wheel hangs at full extension. With a travel
    // of 0.2 m and 0.05 m of compression it sits 0.15 m below the centre point.
    position = t.transformPoint(center_) - t.up() * (suspensionDistance_ - compression);
    const float spin = rec_ != nullptr ? rec_->spinDegrees : 0.0f;
    // Applied from right to left: the wheel spins about its axle, then steers, then follows the
    // object. Swapping spin and steer would make the steering axis roll with the wheel.
    rotation = t.rotation() * math::angleAxis(steerAngle_, math::kUp) * math::angleAxis(spin, math::kRight);
}

float WheelCollider::sprungMass() const { return rec_ != nullptr && rec_->body != nullptr ? rec_->sprungMass : 0.0f; }

RigidBody* WheelCollider::attachedRigidbody() const {
    if (world_ == nullptr) return nullptr;
    // Must come before rec_ is read, since the flush may change which body the wheel belongs to.
    world_->flush(false);
    return rec_ != nullptr && rec_->body != nullptr ? rec_->body->comp : nullptr;
}

}  // namespace engine
