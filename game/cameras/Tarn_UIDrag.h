#pragma once

#include "engine/core/Component.h"
#include "engine/core/Events.h"
#include "engine/core/Ref.h"

namespace game {

class BikeCameraFallow;

// Sits on a screen element (a widget) and passes the drags that start on it to the
// motorbike camera's orbit. Without `Came` it passes nothing.
class Tarn_UIDrag : public engine::Component {
public:
    engine::Ref<BikeCameraFallow> Came;

    void onScreenDrag(const engine::DragEventData& event) override;
    void onScreenDragEnd(const engine::DragEventData& /*event*/) override {}
};

}  // namespace game
