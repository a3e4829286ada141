#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace game {

// Culling of a spawned vehicle or pedestrian: once the object is farther than
// `clearDistance` from the population manager's `player` and its body is seen by no
// camera, `myRoot` is removed. The counts it stood in are lowered by the spawner's mark
// on `myRoot` (CountedMark), so an object the scene placed lowers nothing and a second
// removal lowers nothing again; `human` and `vehicle` name which counts the object is one of.
//
// Never removes a vehicle with the player or the companion in it.
class DestroyGameObject : public engine::Component {
public:
    // Spawned cars appear 200 to 250 from the player and pedestrians up to 200 from a point
    // 200 from it: templates that keep what they spawn set this beyond those rings.
    float clearDistance = 150;  // m
    engine::Required<engine::GameObject> myRoot;
    engine::Required<engine::MeshRenderer> myBody;
    bool human = false;
    bool vehicle = false;

    void update() override;
};

}  // namespace game
