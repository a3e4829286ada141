#include "game/vehicles/WheelSkidmarks.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelHit.h"
#include "game/vehicles/Skidmarks.h"

namespace game {

void WheelSkidmarks::start() {
    wheelCollider = gameObject().getComponent<engine::WheelCollider>();
    // The vehicle is the wheel's body: the city keeps its vehicles under group objects, so
    // the hierarchy's root may be no vehicle at all.
    if (engine::RigidBody* rb = wheelCollider.get() ? wheelCollider->attachedRigidbody() : nullptr)
        skidCaller = &rb->gameObject();
    else
        skidCaller = &transform().root()->gameObject();
    skidmarks = scene().findObjectOfType<Skidmarks>();
    if (!skidmarks.get()) engine::Log::info("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::fixedUpdate() {
    engine::WheelCollider* wheel = wheelCollider.get();
    if (wheel == nullptr) return;
    // A wheel with no trail open that does not slide (most wheels, most of the time) has
    // nothing to feed, whichever feeder it is.
    const std::optional<engine::WheelHit> hit = wheel->groundHit();
    if (lastSkid == -1 && !(hit && std::abs(hit->sidewaysSlip) > startSlipValue)) return;
    // A second feeder on the same wheel would lay every mark twice.
    if (gameObject().getComponent<WheelSkidmarks>() != this) return;
    feed(hit);
}

void WheelSkidmarks::feed(const std::optional<engine::WheelHit>& hit) {
    Skidmarks* builder = skidmarks.get();
    if (builder == nullptr) return;
    const float slip = hit ? std::abs(hit->sidewaysSlip) : 0.0f;
    if (!(slip > startSlipValue)) {
        lastSkid = -1;
        return;
    }
    engine::Vec3 velocity(0);
    if (engine::GameObject* caller = skidCaller.get())
        if (auto* rb = caller->getComponent<engine::RigidBody>()) velocity = rb->velocity();
    const engine::Vec3 point = hit->point + velocity * 2.0f * time().fixedDeltaTime();
    lastSkid = builder->AddSkidMark(point, hit->normal, slip * 0.5f, lastSkid);
}

}  // namespace game
