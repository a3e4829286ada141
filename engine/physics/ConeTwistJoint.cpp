/*
 * Checks and stores the swing axis and limits, reporting accepted values through changed().
 */
#include "engine/physics/ConeTwistJoint.h"

namespace engine {

void ConeTwistJoint::setSwingAxis(const Vec3& local) {
    const Vec3 a = axis();
    // The cross product grows with the length of local, so the bound is scaled by it.
    if (!math::isFinite(local) || glm::length(glm::cross(local, a)) < 1e-4f * glm::length(local)) {
        refuse("swingAxis", "must be finite and not along the axis");
        return;
    }
    swingAxis_ = glm::normalize(local);
    changed();
}

void ConeTwistJoint::setLimits(float swing1Degrees, float swing2Degrees, float twistDegrees) {
    // All three are checked before one is stored, so a refusal changes nothing.
    for (float d : {swing1Degrees, swing2Degrees, twistDegrees}) {
        if (!(d >= 0 && d <= 180)) {
            refuse("limits", "each must lie within 0..180");
            return;
        }
    }
    swing1_ = swing1Degrees;
    swing2_ = swing2Degrees;
    twist_ = twistDegrees;
    changed();
}

}  // namespace engine
