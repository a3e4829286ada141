#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class Tarn_CinematicCamera;

// Passes an animatable field of view to the cinematic rig it sits on (or below): every
// frame the rig's `targetFOV` = `FOV`. Without a rig above it, it does nothing.
class Tarn_FOVForCinematicCamera : public engine::Component {
public:
    engine::Ref<Tarn_CinematicCamera> ownerRig;  // found at creation
    float FOV = 30;                              // degrees

    void awake() override;
    void update() override;
};

}  // namespace game
