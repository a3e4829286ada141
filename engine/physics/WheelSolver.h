#pragma once

// Private to engine/physics: the per-step work of the bodies' wheel colliders.

#include <vector>

namespace engine::physics_detail {

class PhysicsWorld;
struct BodyRec;

// Casts every enabled wheel of a body, then solves suspension, brakes and tyre forces of
// all its grounded wheels together as impulses on the body (and on what they stand on)
// before the simulation steps.
class WheelSolver {
public:
    // Steps the wheels of each of the bodies (those in the world with wheels), with the
    // same outcome as one body after the other in their order.
    static void step(PhysicsWorld& world, const std::vector<BodyRec*>& bodies, float dt);
    // Shares the body's mass among its enabled wheels so that they balance it about the
    // centre of mass (as evenly as the layout allows).
    static void shareMass(BodyRec& body);
};

}  // namespace engine::physics_detail
