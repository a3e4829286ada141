/*
 * Copies the light state of one way point onto three lamp objects each frame. start looks up the
 * way point's Node once, and update reads its trafficMode after checking the player's distance, so
 * the manager must have a player by then.
 */
#include "game/traffic/TrafficLight.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/Node.h"

namespace game {

void TrafficLight::start() { nodeComponent = currentNode->getComponent<Node>(); }

void TrafficLight::update() {
    const engine::Transform& player = engine::Required<engine::Transform>(AIContoller::manager->player).require();
    const auto show = [&](bool green, bool yellow, bool red) {
        greenLight->setActive(green);
        yellowLight->setActive(yellow);
        redLight->setActive(red);
    };
    if (glm::distance(player.position(), currentNode->transform().position()) > kLitRange) {
        show(false, false, false);
        return;
    }
    switch (nodeComponent->trafficMode) {
        case TrafficState::Go: show(true, false, false); break;
        case TrafficState::Wait: show(false, true, false); break;
        case TrafficState::Stop: show(false, false, true); break;
        // A value outside the three states leaves the lamps as they last were.
        default: break;
    }
}

}  // namespace game
