#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// Keeps its object turned away from `target` every frame: the local rotation points the
// forward axis along (own local position - target's local position + `position`), up
// toward the parent's up. Both local positions are used as they are, so the target
// should share the object's parent. Without a target, or when that direction is zero,
// the rotation is left as it is.
class RearLookAt : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    engine::Vec3 position{0};  // m, offset that turns the facing, in the parent's space

    void update() override;
};

}  // namespace game
