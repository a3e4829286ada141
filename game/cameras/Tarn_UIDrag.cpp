/*
 * Hands each drag event on unchanged to the camera, if one is set.
 */
#include "game/cameras/Tarn_UIDrag.h"

#include "game/cameras/BikeCameraFallow.h"

namespace game {

void Tarn_UIDrag::onScreenDrag(const engine::DragEventData& event) {
    if (BikeCameraFallow* camera = Came.get()) camera->OnDrag(event);
}

}  // namespace game
