/*
 * Enlarges a record's byte buffer, at least doubling it so that growth stays rare.
 */
#include "game/vehicles/RestRecord.h"

#include <algorithm>

namespace game {

void RestRecord::grow(size_t bytes) { bytes_.resize(std::max(2 * bytes_.size(), bytes)); }

}  // namespace game
