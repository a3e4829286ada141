/*
 * Gives a whole path one driving mode at run time and, in the editor pass, rebuilds the numbering
 * and links stored in its way points. The mode copy has to come after WaysControl::awake, which
 * may have written the first way point's mode. The editor pass finds neighbours by name, so its
 * links depend on the numbering it is writing.
 */
#include "game/traffic/VehiclePath.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Gizmos.h"
#include "game/traffic/Node.h"

namespace game {

void VehiclePath::start() {
    if (transform().childCount() == 0) return;
    startNode = transform().child(0)->gameObject();
    // A child without a Node stops the copy there (the engine logs it once).
    const std::string mode = engine::Required<Node>(startNode->getComponent<Node>())->mode;
    for (engine::Transform* child : transform().children())
        engine::Required<Node>(child->gameObject().getComponent<Node>())->mode = mode;
}

void VehiclePath::onDrawGizmos() {
    engine::Gizmos::setColor(pathColor);
    const int count = int(transform().childCount());
    int k = 1;
    for (engine::Transform* child : transform().children()) {
        engine::GameObject& object = child->gameObject();
        nodeComponent = object.getComponent<Node>();
        Node* node = nodeComponent.get();
        if (node != nullptr) {
            node->firistNode = k == 1;
            // A path with a single child has it marked first but not last.
            node->lastNode = k != 1 && k == count;
            node->nodeColor = pathColor;
            node->parentPath = gameObject().name();
        } else {
            object.addComponent<Node>();  // the settings reach it on the next pass
        }
        if (object.name() != std::to_string(k)) object.setName(std::to_string(k));
        ++k;
        // k has already moved on here, so child 3 looks up "4" and "2". Later children may still
        // bear old names, in which case the forward link is made on the next pass.
        engine::Transform* next = transform().find(std::to_string(k));
        engine::Transform* previous = transform().find(std::to_string(k - 2));
        if (node == nullptr) continue;
        if (previous != nullptr) node->previousNode = previous->gameObject();
        if (next != nullptr) {
            engine::Gizmos::drawLine(child->position(), next->position());
            node->nextNode = next->gameObject();
        }
    }
}

}  // namespace game
