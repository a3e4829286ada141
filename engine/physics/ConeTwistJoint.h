#pragma once

#include "engine/physics/Joint.h"

namespace engine {

// A ball joint (a shoulder, a hip): the connected body's `axis` may swing inside a cone
// and twist about itself within limits. The two swing limits are about the axis
// perpendicular to `axis` and `swingAxis`, and about `swingAxis` itself.
class ConeTwistJoint : public Joint {
public:
    ConeTwistJoint() : Joint(Kind::ConeTwist) {}

    Vec3 swingAxis() const { return swingAxis_; }
    void setSwingAxis(const Vec3& local);  // object space; finite, not along `axis`
    float swingLimit1() const { return swing1_; }
    float swingLimit2() const { return swing2_; }
    float twistLimit() const { return twist_; }
    // Degrees, each 0..180; others are refused with a logged message.
    void setLimits(float swing1Degrees, float swing2Degrees, float twistDegrees);

private:
    Vec3 swingAxis_{0, 1, 0};
    float swing1_ = 45;  // degrees
    float swing2_ = 45;  // degrees
    float twist_ = 30;   // degrees
};

}  // namespace engine
