#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class Node;

// The lamps of a traffic-light post: shows the light state of one way point by switching
// its red, yellow and green lamp objects, while the player is within kLitRange of that way
// point; farther away all three are dark. Every reference is required.
class TrafficLight : public engine::Component {
public:
    static constexpr float kLitRange = 200;  // m

    engine::Required<engine::GameObject> currentNode;
    engine::Required<engine::GameObject> redLight;
    engine::Required<engine::GameObject> yellowLight;
    engine::Required<engine::GameObject> greenLight;

    void start() override;
    void update() override;

private:
    engine::Required<Node> nodeComponent;  // the Node of currentNode, found at start
};

}  // namespace game
