#include "engine/animation/BlendTree.h"

#include <cmath>

#include "engine/animation/AnimationClip.h"

namespace engine {

BlendTree::BlendTree(bool twoD, std::string x, std::string y)
    : twoD_(twoD), parameterX_(std::move(x)), parameterY_(std::move(y)) {}

BlendTree BlendTree::oneD(std::string parameter) { return BlendTree(false, std::move(parameter), {}); }

BlendTree BlendTree::twoD(std::string parameterX, std::string parameterY) {
    return BlendTree(true, std::move(parameterX), std::move(parameterY));
}

BlendTree& BlendTree::add(std::shared_ptr<const AnimationClip> clip, float x, float y) {
    if (!clip) return *this;
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y) || !twoD_) y = 0;
    children_.push_back({std::move(clip), Vec2(x, y)});
    return *this;
}

void BlendTree::weights(float x, float y, std::vector<float>& out) const {
    const size_t n = children_.size();
    out.assign(n, 0.0f);
    if (n == 0) return;
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    if (n == 1) {
        out[0] = 1;
        return;
    }
    if (!twoD_) {
        // The nearest child at or below x and the nearest above it share the weight.
        int below = -1, above = -1;
        for (size_t i = 0; i < n; ++i) {
            const float p = children_[i].position.x;
            if (p <= x && (below < 0 || p > children_[size_t(below)].position.x)) below = int(i);
            if (p > x && (above < 0 || p < children_[size_t(above)].position.x)) above = int(i);
        }
        if (below < 0) {
            out[size_t(above)] = 1;
        } else if (above < 0) {
            out[size_t(below)] = 1;
        } else {
            const float a = children_[size_t(below)].position.x;
            const float b = children_[size_t(above)].position.x;
            const float f = (x - a) / (b - a);
            out[size_t(below)] = 1 - f;
            out[size_t(above)] = f;
        }
        return;
    }
    // Gradient bands: each child's influence is the smallest of its bands toward every
    // other child, so it is 1 at its own point and 0 at any neighbour's.
    const Vec2 p(x, y);
    float sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 pi = children_[i].position;
        float w = 1;
        for (size_t j = 0; j < n && w > 0; ++j) {
            if (j == i) continue;
            const Vec2 ij = children_[j].position - pi;
            const float len2 = glm::dot(ij, ij);
            if (len2 < 1e-12f) continue;
            w = std::min(w, math::clamp01(1 - glm::dot(p - pi, ij) / len2));
        }
        out[i] = w;
        sum += w;
    }
    if (sum > 0) {
        for (float& w : out) w /= sum;
        return;
    }
    // Outside every band (cannot happen with distinct points, kept for coincident ones).
    size_t nearest = 0;
    for (size_t i = 1; i < n; ++i)
        if (glm::length(children_[i].position - p) < glm::length(children_[nearest].position - p)) nearest = i;
    out[nearest] = 1;
}

}  // namespace engine
