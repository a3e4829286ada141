#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

// A free-standing rig pinned to designer-placed targets: in every inverse-kinematics pass
// the body is put at `_Spine` and the hands and feet on their targets, at full weight,
// whenever the animator exists (there is no sitting flag). All five targets are required.
class TEST_IK : public engine::Component {
public:
    struct IKPointsClass {
        engine::Required<engine::Transform> _Spine;
        engine::Required<engine::Transform> rightHand;
        engine::Required<engine::Transform> leftHand;
        engine::Required<engine::Transform> rightFoot;
        engine::Required<engine::Transform> leftFoot;
    };

    engine::Ref<engine::Animator> ikAnimator;  // found at creation; without it nothing is pinned
    IKPointsClass IKPoints;

    void awake() override;
    void onAnimatorIK(int layer) override;
};

}  // namespace game
