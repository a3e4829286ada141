/*
 * Passes its transform and the "Path-" prefix to nameChildrenInOrder.
 */
#include "game/traffic/SortPaths.h"

#include "game/traffic/ChildNames.h"

namespace game {

void SortPaths::onDrawGizmos() { nameChildrenInOrder(transform(), "Path-"); }

}  // namespace game
