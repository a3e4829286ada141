#pragma once

namespace engine {

// How much a tyre grips as a function of its slip, the speed (m/s) at which the tyre's
// surface slides over the ground along the curve's direction (forward: the wheel's surface
// speed minus the ground speed; sideways: the speed across the tyre).
//
// The curve gives grip in force per load (N of tyre force per N that the suspension pushes
// with): it rises smoothly from 0 at no slip to `extremumValue` at `extremumSlip`, then
// eases to `asymptoteValue` at `asymptoteSlip` and stays flat beyond it. `stiffness`
// multiplies the whole curve, so a softer tyre passes less force at the same slip and has
// to slide further before it holds.
//
// No tyre grips more than its wheel's grip limit (WheelCollider::gripLimit, about 1.2 on a
// road): curve values above it only make the tyre reach the limit at a smaller slip, so
// values in the thousands read as "grips up to the limit as soon as it slides a little".
// A stiffness below 1 also lowers the limit in proportion (a tyre loosened to 0.4 passes at
// most 0.4 of the limit and slides sooner); 0 gives no grip at all.
struct WheelFrictionCurve {
    float extremumSlip = 1.0f;    // m/s, where the rise ends
    float extremumValue = 1.0f;   // force per load at the extremum slip
    float asymptoteSlip = 2.0f;   // m/s, where the curve turns flat; not below extremumSlip
    float asymptoteValue = 0.6f;  // force per load at and beyond the asymptote slip
    float stiffness = 1.0f;       // multiplier of the curve's values, 0 or more

    // Force per load at |slip|, stiffness included and no limit applied; 0 or more.
    float evaluate(float slip) const;
    // Most force per load the tyre passes along this curve on a wheel with grip limit
    // `limit`: the limit, lowered in proportion by a stiffness below 1.
    float limitFor(float limit) const;
    // Force per load at |slip| on a wheel with grip limit `limit`: evaluate(), at most limitFor().
    float grip(float slip, float limit) const;
    // The most force per load a tyre at |slip| can hold: below the extremum slip it has not
    // broken away and holds up to the curve's peak (so a braked car stands on a slope);
    // beyond it, what grip() gives.
    float holdingGrip(float slip, float limit) const;
    // Empty when the curve is usable, else the reason (slips and values must be finite
    // and 0 or more, the asymptote slip not below the extremum slip).
    const char* problem() const;
};

}  // namespace engine
