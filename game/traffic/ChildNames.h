#pragma once

#include <string>

namespace engine {
class Transform;
}

namespace game {

// Gives the children of `parent`, in sibling order, the names prefix + "1", prefix + "2",
// ...; children that already carry theirs keep them untouched.
void nameChildrenInOrder(engine::Transform& parent, const std::string& prefix);

}  // namespace game
