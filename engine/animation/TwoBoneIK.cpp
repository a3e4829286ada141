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

struct Solved {
    Quat upper, lower, end;  // new world rotations
    bool limbMoved = false;
};

// The new world rotations of the three joints, or false when the goal is to be ignored.
bool solveRotations(const TwoBoneIK::Goal& goal, const TwoBoneIK::LimbPose& pose, Solved& out) {
    if (!math::isFinite(goal.position) || !math::isFinite(goal.rotation) || !math::isFinite(goal.bendHint) ||
        !std::isfinite(goal.positionWeight) || !std::isfinite(goal.rotationWeight))
        return false;
    const float wp = math::clamp01(goal.positionWeight);
    const float wr = math::clamp01(goal.rotationWeight);
    if (wp <= 0 && wr <= 0) return false;

    const Vec3 a = pose.upperPosition;
    const Vec3 b = pose.lowerPosition;
    const Vec3 c = pose.endPosition;
    out.upper = pose.upperRotation;
    out.lower = pose.lowerRotation;
    out.end = pose.endRotation;

    if (wp > 0) {
        const float lab = glm::length(b - a);
        const float lbc = glm::length(c - b);
        if (lab < 1e-5f || lbc < 1e-5f) return false;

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

        const Quat swingUpper = math::fromToRotation(b - a, middle - a);
        const Vec3 b1 = a + swingUpper * (b - a);
        const Vec3 c1 = a + swingUpper * (c - a);
        const Quat swing = math::fromToRotation(c1 - b1, a + dir * d - b1) * swingUpper;
        out.upper = swingUpper * out.upper;
        out.lower = swing * out.lower;
        out.end = swing * out.end;
        out.limbMoved = true;
    }
    if (wr >= 1)
        out.end = glm::normalize(goal.rotation);
    else if (wr > 0)
        out.end = math::slerp(out.end, glm::normalize(goal.rotation), wr);
    return true;
}

}  // namespace

void TwoBoneIK::solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal) {
    if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) return;
    LimbPose pose;
    pose.upperPosition = upper.position();
    pose.lowerPosition = lower.position();
    pose.endPosition = end.position();
    pose.upperRotation = upper.rotation();
    pose.lowerRotation = lower.rotation();
    pose.endRotation = end.rotation();
    Solved s;
    if (!solveRotations(goal, pose, s)) return;
    // World-space writes, parents first, so joints between the three are allowed.
    if (s.limbMoved) {
        upper.setRotation(s.upper);
        lower.setRotation(s.lower);
    }
    end.setRotation(s.end);
}

void TwoBoneIK::solve(Transform& upper, Transform& lower, Transform& end, const Goal& goal,
                      const LimbPose& pose) {
    Solved s;
    if (!solveRotations(goal, pose, s)) return;
    // Local writes: no world matrix of the limb is rebuilt on the way.
    if (s.limbMoved) {
        upper.setLocalRotation(glm::inverse(pose.parentRotation) * s.upper);
        lower.setLocalRotation(glm::inverse(s.upper) * s.lower);
    }
    end.setLocalRotation(glm::inverse(s.lower) * s.end);
}

}  // namespace engine
