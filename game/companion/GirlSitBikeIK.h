#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

// Pins the companion's hands and feet while she rides pillion on a motorbike. The bike
// boarding copies that bike's passenger targets in, 1 s after she enters its trigger, and
// switches it on, so each bike supplies its own; getting off switches it off.
//
// In every inverse-kinematics pass while `IsSitting`, the four limb goals take the
// targets' world poses at full weight, so they follow a moving vehicle in the same frame;
// no body placement. Without an animator (found at creation) nothing is pinned; a missing
// target leaves the whole pose unpinned (weight 0) in that pass, reported once.
class GirlSitBikeIK : public engine::Component {
public:
    struct IKPointsClass {
        engine::Required<engine::Transform> rightHand;
        engine::Required<engine::Transform> leftHand;
        engine::Required<engine::Transform> rightFoot;
        engine::Required<engine::Transform> leftFoot;
    };

    bool IsSitting = false;
    engine::Ref<engine::Animator> ikAnimator;
    IKPointsClass IKPoints;

    void awake() override;
    void onAnimatorIK(int layer) override;
};

}  // namespace game
