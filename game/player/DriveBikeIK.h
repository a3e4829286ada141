#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

// Holds the rider's hands on the handlebars and feet on the pegs while `IsSitting`: in
// every inverse-kinematics pass the four limb goals are pinned, at full weight, to the
// targets' world poses, so they follow a moving bike in the same frame. The motorbike
// mount sequence fills `IKPoints` and sets `IsSitting`; nothing fades the weights.
//
// The targets are required while sitting: one missing leaves the whole pose unpinned in
// that pass (reported once) rather than pinning some limbs and not others.
class DriveBikeIK : public engine::Component {
public:
    struct IKPointsClass {
        engine::Required<engine::Transform> rightHand;
        engine::Required<engine::Transform> leftHand;
        engine::Required<engine::Transform> rightFoot;
        engine::Required<engine::Transform> leftFoot;
    };

    bool IsSitting = false;
    engine::Ref<engine::Animator> ikAnimator;  // found at creation; without it nothing is pinned
    IKPointsClass IKPoints;

    void awake() override;
    void onAnimatorIK(int layer) override;
};

}  // namespace game
