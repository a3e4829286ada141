/*
 * Forwards each starting collision unfiltered; the camera applies its own view and strength
 * checks.
 */
#include "game/cameras/CameraImpactRelay.h"

#include "game/cameras/BikeCameraFallow.h"

namespace game {

void CameraImpactRelay::onCollisionEnter(const engine::Collision& collision) {
    if (BikeCameraFallow* c = camera.get()) c->Collision(collision);
}

}  // namespace game
