#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

// Pins the companion's hands and feet while she sits in a car. The targets are her own,
// set on her by the companion's template and the same in every car. The car boarding
// switches it on 3 s after she enters a car's trigger; the car's way out and the pillion
// boarding switch it off.
//
// In every inverse-kinematics pass while `IsSitting`, the four limb goals take the
// targets' world poses at full weight, so they follow a moving vehicle in the same frame;
// no body placement. Without an animator (found at creation) nothing is pinned; a missing
// target leaves the whole pose unpinned (weight 0) in that pass, reported once.
class GirlSitIK : public engine::Component {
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
