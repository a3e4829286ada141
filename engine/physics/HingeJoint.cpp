/*
 * Keeps a hinge's angle range and limit switch, passing accepted changes on through changed().
 */
#include "engine/physics/HingeJoint.h"

namespace engine {

void HingeJoint::setLimits(float minDegrees, float maxDegrees) {
    // Asked in the positive and then negated, so NaN is refused too.
    if (!(minDegrees >= -180 && maxDegrees <= 180 && minDegrees <= maxDegrees)) {
        refuse("limits", "must lie within -180..180 with min <= max");
        return;
    }
    minAngle_ = minDegrees;
    maxAngle_ = maxDegrees;
    changed();
}

void HingeJoint::setUseLimits(bool on) {
    useLimits_ = on;
    changed();
}

}  // namespace engine
