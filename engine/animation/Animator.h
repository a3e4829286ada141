#pragma once

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/HumanBone.h"
#include "engine/animation/Pose.h"
#include "engine/animation/TwoBoneIK.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class AnimatorController;
class AnimationSystem;
class Transform;

// Drives the humanoid rig under its object from an AnimatorController: parameters,
// states, cross-fades, root motion and inverse-kinematics goals. The AnimationSystem
// updates it once per frame in the animation phase:
//  1. state update: parameters are read, transitions taken, the bones posed;
//  2. root-motion pass: the object's components that override onAnimatorMove are called
//     and read deltaPosition()/deltaRotation(); when none does and applyRootMotion() is
//     on, the animator moves its own transform by them;
//  3. inverse-kinematics pass (when the controller has it on): goals are cleared, the
//     object's components that override onAnimatorIK(0) set goals, then two-bone IK
//     pins the hands and feet and the body is placed.
//
// Only layer 0 exists; asking about another layer gives an empty answer. Unknown
// parameter or state names and values of the wrong kind are reported once in the log
// and change nothing; non-finite values are ignored.
class Animator : public Component {
public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    Animator();
    ~Animator() override;

    // Starts over in the controller's default state with its parameters at their
    // defaults. Null leaves the bones alone from now on. The controller is taken as it is
    // then: parameters and states added to it later are not seen.
    void setController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    // --- Parameters (any time) -------------------------------------------------------
    void setFloat(std::string_view name, float value);
    // Moves the parameter toward `value` by critical smoothing reaching it in about
    // `dampTime` s, over `deltaTime` s (a damping time of 0 sets it at once).
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float getFloat(std::string_view name) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    // A trigger stays set until a transition uses it or it is reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool hasParameter(std::string_view name) const;

    // --- States (any time; effects are seen by the next read) --------------------------
    // Cuts to the named state (ending any transition). With kKeepTime the state goes on
    // from where it is when it is already current, else starts at 0; otherwise it
    // starts at `normalizedTime`.
    void play(std::string_view state, int layer = 0, float normalizedTime = kKeepTime);
    // Sets the current state's normalized time; during a transition the transition
    // ends first and its destination becomes the current state.
    void forceStateNormalizedTime(float normalizedTime);
    // The current state on `layer` ("" without a controller); during a transition, the
    // state it leaves.
    const std::string& currentStateName(int layer = 0) const;
    bool isCurrentState(std::string_view name, int layer = 0) const {
        return currentStateName(layer) == name;
    }
    // Seconds played in the current state over its length: 0.5 halfway through, 1 at
    // the end, 2.5 in the middle of a looping state's third cycle (never wrapped).
    float normalizedTime(int layer = 0) const;
    bool isInTransition(int layer = 0) const;
    // The state a transition leads to ("" when none runs).
    const std::string& nextStateName(int layer = 0) const;

    // Playback rate of the whole animator; negative or non-finite values become 0.
    void setSpeed(float speed);
    float speed() const { return speed_; }

    // --- Root motion -----------------------------------------------------------------
    void setApplyRootMotion(bool apply) { applyRootMotion_ = apply; }
    bool applyRootMotion() const { return applyRootMotion_; }
    // The root's movement that the animation asked for in the last state update, in
    // world space (metres) and as a world rotation. Zero before the first update.
    Vec3 deltaPosition() const { return deltaPosition_; }
    Quat deltaRotation() const { return deltaRotation_; }
    // deltaPosition / the frame time of that update (zero when it was 0).
    Vec3 velocity() const { return velocity_; }

    // --- Inverse kinematics (set inside onAnimatorIK; cleared before each pass) --------
    // Weights 0..1 (clamped): 0 leaves the animated limb alone, 1 reaches the goal.
    void setIKPositionWeight(AvatarIKGoal goal, float weight);
    void setIKRotationWeight(AvatarIKGoal goal, float weight);
    float getIKPositionWeight(AvatarIKGoal goal) const;
    float getIKRotationWeight(AvatarIKGoal goal) const;
    // World-space goal for the end bone (the hand or foot); until set in a pass it is
    // where the animation put that bone.
    void setIKPosition(AvatarIKGoal goal, const Vec3& position);
    void setIKRotation(AvatarIKGoal goal, const Quat& rotation);
    Vec3 getIKPosition(AvatarIKGoal goal) const;
    Quat getIKRotation(AvatarIKGoal goal) const;
    // World pose of the body (the hips bone); setting it moves the whole rig above the
    // legs before the limbs are solved.
    void setBodyPosition(const Vec3& position);
    void setBodyRotation(const Quat& rotation);
    Vec3 bodyPosition() const;
    Quat bodyRotation() const;

    // --- Rig --------------------------------------------------------------------------
    // The bone's transform (found by name under this object), or null.
    Transform* boneTransform(HumanBone bone) const;
    // Finds the bones again and takes their current local poses as the rest pose; call
    // it while the rig stands in its rest pose (done at creation).
    void rebind();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class AnimationSystem;

    struct Playing {
        int state = -1;
        double normalized = 0;      // unwrapped: 2.5 is halfway through the third cycle
        double lastNormalized = 0;  // at the previous update, for root motion
    };
    struct Bone {
        Ref<Transform> transform;
        Quat restRotation{1, 0, 0, 0};
        Vec3 restPosition{0};
    };
    struct Goal {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        float positionWeight = 0;
        float rotationWeight = 0;
        bool positionSet = false;  // unset goals stay where the animation put the bone
        bool rotationSet = false;
    };
    struct IKState {
        std::array<Goal, kIKGoalCount> goals;
        Vec3 bodyPosition{0};
        Quat bodyRotation{1, 0, 0, 0};
        bool bodyPositionSet = false;
        bool bodyRotationSet = false;
    };

    // Frame steps, called by the AnimationSystem.
    void updateState(float deltaTime);
    void applyOwnRootMotion();
    void beginIK();
    // `limbs`: room for the pass's limbs, lent by the system.
    void solveIK(std::array<TwoBoneIK::Limb, kIKGoalCount>& limbs);
    bool hasIKWork() const;  // a body pose or a goal with weight was set in this pass

    int parameter(std::string_view name, const char* use) const;
    void warnOnce(std::string_view what) const;
    // The blend tree's child weights of `state` for the current parameter values. The
    // last two answers are kept: a state is weighed for its length and again for its
    // pose in the same update, and a transition weighs two states.
    const std::vector<float>& treeWeights(int state) const;
    float motionLength(int state) const;
    void samplePlaying(const Playing& p, Pose& pose, RootDelta& root);
    void advance(Playing& p, double seconds) const;
    void takeTransitions();
    bool conditionsHold(int transition) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;          // parameter values, by index
    std::vector<float> dampVelocity_;    // critical smoothing state of damped floats
    Playing current_;
    Playing next_;
    int transition_ = -1;                // index of the running transition, -1 none
    float transitionElapsed_ = 0;
    float speed_ = 1;
    bool applyRootMotion_ = true;
    Vec3 deltaPosition_{0};
    Quat deltaRotation_{1, 0, 0, 0};
    Vec3 velocity_{0};
    std::array<Bone, kHumanBoneCount> bones_;
    IKState ik_;
    struct TreeWeights {
        int state = -1;
        float x = 0;
        float y = 0;
        std::vector<float> weights;
    };
    std::vector<std::array<int, 2>> treeParameters_;  // per state: its tree's x and y parameter, -1 none
    mutable std::array<TreeWeights, 2> treeWeights_;
    mutable size_t nextTreeWeights_ = 0;
    Pose pose_;
    Pose blendPose_;
    Pose childPose_;
};

}  // namespace engine
