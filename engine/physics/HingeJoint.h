#pragma once

#include "engine/physics/Joint.h"

namespace engine {

// Turns about `axis` only (an elbow, a knee), within [minAngle, maxAngle] when limited.
class HingeJoint : public Joint {
public:
    HingeJoint() : Joint(Kind::Hinge) {}

    bool useLimits() const { return useLimits_; }
    float minAngle() const { return minAngle_; }
    float maxAngle() const { return maxAngle_; }
    // Degrees, -180..180 with min <= max; others are refused with a logged message.
    void setLimits(float minDegrees, float maxDegrees);
    void setUseLimits(bool on);

private:
    bool useLimits_ = false;
    float minAngle_ = -45;  // degrees
    float maxAngle_ = 45;   // degrees
};

}  // namespace engine
