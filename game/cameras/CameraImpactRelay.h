#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class BikeCameraFallow;

// Sits on a motorbike's root and passes the bike's collisions, as they begin, to the
// motorbike camera's impact kick. Without `camera` it passes nothing.
class CameraImpactRelay : public engine::Component {
public:
    engine::Ref<BikeCameraFallow> camera;

    void onCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
