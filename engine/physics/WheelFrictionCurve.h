#pragma once

namespace engine {

// Grip of a tyre as a function of its slip (m/s of sliding at the contact): rising
// smoothly from 0 to the extremum, then easing to the asymptote, flat beyond it. The
// value times `stiffness` times the wheel's load is the most force the tyre can pass.
struct WheelFrictionCurve {
    float extremumSlip = 1.0f;    // m/s
    float extremumValue = 1.0f;   // grip at the extremum (force per load)
    float asymptoteSlip = 2.0f;   // m/s
    float asymptoteValue = 0.6f;  // grip at and beyond the asymptote
    float stiffness = 1.0f;       // multiplier of the whole curve; 0 gives no grip

    // Grip at |slip|, stiffness included; 0 or more.
    float evaluate(float slip) const;
    // Empty when the curve is usable, else the reason (slips and values must be finite
    // and 0 or more, the asymptote slip not below the extremum slip).
    const char* problem() const;
};

}  // namespace engine
