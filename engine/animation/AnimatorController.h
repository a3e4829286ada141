#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationClip;
class BlendTree;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// How a transition condition reads its parameter (floats take Greater and Less only;
// ints all four comparisons; bools and triggers If and IfNot).
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

// The animator's state machine as data, built in code once and shared by every animator
// that uses it (hold it in a std::shared_ptr<const AnimatorController>).
//
// Build it before handing it to an animator. Unknown names given to the builder are
// reported in the log and leave the controller without the broken piece (a transition
// with an unknown condition parameter never fires).
class AnimatorController {
public:
    struct Parameter {
        std::string name;
        AnimatorParameterType type = AnimatorParameterType::Float;
        float defaultValue = 0;  // starting value; ints and bools are held as floats (bools 0 or 1)
    };
    struct Condition {
        int parameter = -1;  // index into parameters(); -1 never holds
        AnimatorConditionMode mode = AnimatorConditionMode::If;
        float threshold = 0;
    };
    struct Transition {
        int from = -1;                   // state index; -1 from any state
        int to = -1;                     // state index
        std::vector<Condition> conditions;
        float duration = 0.1f;           // s of cross-fade; 0 cuts
        bool hasExitTime = false;
        float exitTime = 1;              // normalized time (not wrapped) the source must reach
        bool canTransitionToSelf = false;  // any-state transitions only
    };
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // one of clip or tree, or neither (rest pose)
        std::shared_ptr<const BlendTree> tree;
        float speed = 1;                 // multiplies the animator's speed
    };

    // Chains settings onto a transition just added.
    class TransitionBuilder {
    public:
        // Adds a condition; all conditions of a transition must hold.
        TransitionBuilder& when(std::string_view parameter, AnimatorConditionMode mode,
                                float threshold = 0);
        TransitionBuilder& duration(float seconds);
        TransitionBuilder& exitTime(float normalizedTime);
        TransitionBuilder& toSelf(bool allowed = true);

    private:
        friend class AnimatorController;
        TransitionBuilder(AnimatorController* owner, int index) : owner_(owner), index_(index) {}
        AnimatorController* owner_;
        int index_;  // -1: the transition was refused
    };

    explicit AnimatorController(std::string name = "controller");

    const std::string& name() const { return name_; }

    // Parameters; a second parameter of the same name is refused (logged).
    void addFloat(std::string name, float defaultValue = 0);
    void addInt(std::string name, int defaultValue = 0);
    void addBool(std::string name, bool defaultValue = false);
    void addTrigger(std::string name);

    // States; the first one added is the default until setDefaultState. A second state
    // of the same name is refused (logged) and the first is returned.
    int addState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed = 1);
    int addState(std::string name, std::shared_ptr<const BlendTree> tree, float speed = 1);
    void setDefaultState(std::string_view name);

    TransitionBuilder addTransition(std::string_view from, std::string_view to);
    TransitionBuilder addAnyStateTransition(std::string_view to);

    // Whether the inverse-kinematics pass runs for animators using this controller
    // (layer 0). On by default.
    void setIKPass(bool enabled) { ikPass_ = enabled; }
    bool ikPass() const { return ikPass_; }

    int parameterIndex(std::string_view name) const;  // -1 when unknown
    int stateIndex(std::string_view name) const;      // -1 when unknown
    int defaultState() const { return defaultState_; }  // -1 without states
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<State>& states() const { return states_; }
    const std::vector<Transition>& transitions() const { return transitions_; }

private:
    void addParameter(std::string name, AnimatorParameterType type, float value);
    int addStateImpl(State state);
    TransitionBuilder addTransitionImpl(int from, std::string_view to);

    std::string name_;
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<Transition> transitions_;
    int defaultState_ = -1;
    bool ikPass_ = true;
};

}  // namespace engine
