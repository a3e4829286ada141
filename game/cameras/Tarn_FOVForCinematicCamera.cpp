/*
 * Looks up the rig once at creation, then overwrites its field of view with this component's value
 * on every update.
 */
#include "game/cameras/Tarn_FOVForCinematicCamera.h"

#include "engine/core/GameObject.h"
#include "game/cameras/Tarn_CinematicCamera.h"

namespace game {

void Tarn_FOVForCinematicCamera::awake() { ownerRig = gameObject().getComponentInParent<Tarn_CinematicCamera>(); }

void Tarn_FOVForCinematicCamera::update() {
    if (Tarn_CinematicCamera* rig = ownerRig.get()) rig->targetFOV = FOV;
}

}  // namespace game
