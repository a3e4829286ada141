#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// Keeps its object at the position of `Player` every frame (the rotation is left alone),
// so that a spawner on the same object fills the city round the player.
class AiSpawner : public engine::Component {
public:
    engine::Required<engine::Transform> Player;

    void update() override;
};

}  // namespace game
