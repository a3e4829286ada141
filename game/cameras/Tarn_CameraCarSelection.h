#pragma once

#include "engine/core/Component.h"
#include "engine/core/Events.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// The showcase orbit camera of a vehicle selection screen: it spins round `target` by
// itself, turns with the player's drags and spins again one second after the last drag.
// Drags reach OnDrag through onScreenDrag: drags on the screen that start on no control
// and no object, or all drags that start on a widget on the camera's own object (a drag
// area).
//
// Runs after every frame; without a target it is not moved. Main thread only.
class Tarn_CameraCarSelection : public engine::Component {
public:
    engine::Ref<engine::Transform> target;  // the point orbited
    float distance = 10;     // m, orbit radius
    float xSpeed = 250;      // yaw factor: the spin turns xSpeed / 2 degrees per second
    float ySpeed = 120;      // pitch factor of drags
    float yMinLimit = -20;   // degrees, lowest pitch
    float yMaxLimit = 80;    // degrees, highest pitch
    float orbitYaw = 0;      // degrees, taken at start; never wrapped
    float orbitPitch = 0;    // degrees, taken at start
    bool autoSpin = true;
    float idleTime = 0;      // s since the last drag, counted up to just past 1

    // Turns the orbit by the pointer's motion (pixels) at once and holds the spin.
    void OnDrag(const engine::DragEventData& event);
    // An angle past a whole turn either way loses one turn, then is kept within the limits.
    float clampPitch(float degrees) const;

    void start() override;
    void lateUpdate() override;
    void onScreenDrag(const engine::DragEventData& event) override { OnDrag(event); }

private:
    void place();
};

}  // namespace game
