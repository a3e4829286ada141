#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/WheelHit.h"

namespace engine {
class GameObject;
class WheelCollider;
}  // namespace engine

namespace game {

class Skidmarks;

// Feeds the scene's Skidmarks with one wheel's trail: every physics step in which the
// wheel's sideways slip is above `startSlipValue` it adds a mark two steps of the
// vehicle's travel ahead of the contact, with opacity slip / 2 (at most 1), linked to the
// wheel's previous mark; one step at or below it ends the trail. A disabled feeder keeps
// its trail open. It sits on the wheel collider's object; a second feeder on the same
// wheel stays idle, so a wheel is fed once. Without a builder in the scene it logs
// "No skidmarks object found. Skidmarks will not be drawn" at start and adds nothing.
class WheelSkidmarks : public engine::Component {
public:
    engine::Ref<engine::GameObject> skidCaller;  // the vehicle (the wheel's body), found at start
    float startSlipValue = 0.4f;                 // m/s of sideways slip above which marks are left

    // This wheel's last mark, -1 with no open trail.
    int32_t lastMark() const { return lastSkid; }

    // One physics step's work for the wheel's contact (none: in the air).
    void feed(const std::optional<engine::WheelHit>& contact);

    void start() override;
    void fixedUpdate() override;

private:
    engine::Ref<Skidmarks> skidmarks;
    int32_t lastSkid = -1;
    engine::Ref<engine::WheelCollider> wheelCollider;
};

}  // namespace game
