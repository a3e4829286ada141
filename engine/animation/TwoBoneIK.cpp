#include "engine/animation/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

namespace {
// A unit vector at right angles to `v`.
Vec3 anyPerpendicular(const Vec3& v) {
    const Vec3 other = std::abs(v.y) < 0.9f ? math::kUp : math::kRight;
    return glm::normalize(glm::cross(v, other));
}
}  // namespace

void TwoBoneIK::solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal) {
    if (!math::isFinite(goal.position) || !math::isFinite(goal.rotation) || !math::isFinite(goal.bendHint) ||
        !std::isfinite(goal.positionWeight) || !std::isfinite(goal.rotationWeight))
        return;
    const float wp = math::clamp01(goal.positionWeight);
    const float wr = math::clamp01(goal.rotationWeight);

    if (wp > 0) {
        const Vec3 a = upper.position();
        const Vec3 b = lower.position();
        const Vec3 c = end.position();
        const float lab = glm::length(b - a);
        const float lbc = glm::length(c - b);
        if (lab < 1e-5f || lbc < 1e-5f) return;

        const Vec3 target = c + (goal.position - c) * wp;
        const Vec3 toTarget = target - a;
        float d = glm::length(toTarget);
        const Vec3 dir = d > 1e-6f ? toTarget / d : math::normalizeSafe(c - a, math::kUp);
        // Reach is limited by the limb: fully stretched, or folded as far as it goes.
        const float reach = lab + lbc;
        d = std::clamp(d, std::abs(lab - lbc) + 1e-5f * reach, reach * (1 - 1e-6f));

        // Bend in the plane the pose already has; a straight limb takes the hint.
        Vec3 bend = (b - a) - dir * glm::dot(b - a, dir);
        if (glm::length(bend) < 1e-3f * lab) bend = goal.bendHint - dir * glm::dot(goal.bendHint, dir);
        bend = glm::length(bend) > 1e-6f ? glm::normalize(bend) : anyPerpendicular(dir);

        // Law of cosines: where the middle joint must be for the end to sit at distance d.
        const float along = (lab * lab - lbc * lbc + d * d) / (2 * d);
        const float across = std::sqrt(std::max(0.0f, lab * lab - along * along));
        const Vec3 middle = a + dir * along + bend * across;

        upper.setRotation(math::fromToRotation(b - a, middle - a) * upper.rotation());
        const Vec3 b1 = lower.position();
        const Vec3 c1 = end.position();
        const Vec3 reached = a + dir * d;
        lower.setRotation(math::fromToRotation(c1 - b1, reached - b1) * lower.rotation());
    }
    if (wr > 0) end.setRotation(math::slerp(end.rotation(), glm::normalize(goal.rotation), wr));
}

}  // namespace engine
