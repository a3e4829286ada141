/*
 * Compares each child's current name with its numbered one and writes only on a difference, so a
 * second run changes nothing.
 */
#include "game/traffic/ChildNames.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace game {

void nameChildrenInOrder(engine::Transform& parent, const std::string& prefix) {
    int k = 1;
    for (engine::Transform* child : parent.children()) {
        const std::string name = prefix + std::to_string(k++);
        if (child->gameObject().name() != name) child->gameObject().setName(name);
    }
}

}  // namespace game
