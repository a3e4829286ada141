#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class AnimationClip;

// Blends clips by one or two float parameters of the animator, as the on-foot states
// do with "Forward" and "Turn". All children play in step: the tree's normalized time
// is shared, and its length is the weighted mean of the children's lengths.
class BlendTree {
public:
    struct Child {
        std::shared_ptr<const AnimationClip> clip;
        Vec2 position;  // threshold on the parameter line (x), or point in the 2D plane
    };

    // Children on a line along `parameter`: the two neighbours of the value are mixed.
    static BlendTree oneD(std::string parameter);
    // Children at points of the plane (parameterX, parameterY), mixed by gradient bands:
    // a child alone at its own point, weights falling off toward its neighbours.
    static BlendTree twoD(std::string parameterX, std::string parameterY);

    // Adds a child; a null clip is ignored. For a 1D tree only `x` counts.
    BlendTree& add(std::shared_ptr<const AnimationClip> clip, float x, float y = 0);

    bool isTwoD() const { return twoD_; }
    const std::string& parameterX() const { return parameterX_; }
    const std::string& parameterY() const { return parameterY_; }
    const std::vector<Child>& children() const { return children_; }

    // The children's weights for the parameter values, in order; they sum to 1 (all 0
    // without children). Non-finite values count as 0.
    void weights(float x, float y, std::vector<float>& out) const;

private:
    BlendTree(bool twoD, std::string x, std::string y);
    bool twoD_;
    std::string parameterX_;
    std::string parameterY_;
    std::vector<Child> children_;
};

}  // namespace engine
