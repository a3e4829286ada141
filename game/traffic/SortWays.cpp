/*
 * Passes its transform and the "Way-" prefix to nameChildrenInOrder.
 */
#include "game/traffic/SortWays.h"

#include "game/traffic/ChildNames.h"

namespace game {

void SortWays::onDrawGizmos() { nameChildrenInOrder(transform(), "Way-"); }

}  // namespace game
