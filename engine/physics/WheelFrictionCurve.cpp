/*
 * Turns a tyre's slip into friction force per load: evaluate() gives the stiffness-scaled curve,
 * grip() caps it with limitFor(), and holdingGrip() calls grip() with small slips raised to the
 * extremum.
 */
#include "engine/physics/WheelFrictionCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

float WheelFrictionCurve::evaluate(float slip) const {
    const float s = std::abs(slip);
    // NaN fails the first test; an infinite slip also gives 0, not the asymptote value.
    if (!(s >= 0) || !std::isfinite(s)) return 0;
    float v;
    // Strict comparisons skip zero-width segments, so neither division below meets a zero divisor.
    if (s < extremumSlip) {
        const float t = s / extremumSlip;
        // The slope reaches 0 at t = 1, meeting the easing without a kink; t = 0.5 gives 0.6875 of
        // the peak.
        v = extremumValue * (1.5f * t - 0.5f * t * t * t);
    } else if (s < asymptoteSlip) {
        const float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        v = extremumValue + (asymptoteValue - extremumValue) * (u * u * (3 - 2 * u));
    } else {
        v = asymptoteValue;
    }
    return std::max(0.0f, v * stiffness);
}

float WheelFrictionCurve::limitFor(float limit) const { return limit * std::clamp(stiffness, 0.0f, 1.0f); }

float WheelFrictionCurve::grip(float slip, float limit) const { return std::min(evaluate(slip), limitFor(limit)); }

float WheelFrictionCurve::holdingGrip(float slip, float limit) const {
    // Below the extremum the tyre has not broken away: it holds up to its peak.
    return grip(std::max(std::abs(slip), extremumSlip), limit);
}

const char* WheelFrictionCurve::problem() const {
    for (float f : {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness})
        if (!std::isfinite(f) || f < 0) return "slips, values and stiffness must be finite and 0 or more";
    // Equal slips pass: evaluate() then drops straight to the asymptote value.
    if (asymptoteSlip < extremumSlip) return "the asymptote slip must not be below the extremum slip";
    return "";
}

}  // namespace engine
