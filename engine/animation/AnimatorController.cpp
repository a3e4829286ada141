/*
 * Builds the controller's tables by appending parameters, states and transitions to vectors and
 * turning names into indices at the moment of each call. A state or parameter must therefore be
 * added before a transition, condition or default refers to it. Entries are never removed or
 * reordered here, so an index stays valid once given out. Bad input is logged or replaced by a
 * fallback and the build carries on.
 */
#include "engine/animation/AnimatorController.h"

#include <cmath>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/BlendTree.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

AnimatorController::AnimatorController(std::string name) : name_(std::move(name)) {}

void AnimatorController::addParameter(std::string name, AnimatorParameterType type, float value) {
    if (parameterIndex(name) >= 0) {
        Log::error("animator controller '" + name_ + "': parameter '" + name + "' is already defined");
        return;
    }
    // The name is moved only here, after the lookup and the log message have read it.
    parameters_.push_back({std::move(name), type, finiteOr(value, 0)});
}

void AnimatorController::addFloat(std::string name, float defaultValue) {
    addParameter(std::move(name), AnimatorParameterType::Float, defaultValue);
}
void AnimatorController::addInt(std::string name, int defaultValue) {
    // Held as a float, which represents whole numbers exactly up to 16777216 in magnitude.
    addParameter(std::move(name), AnimatorParameterType::Int, float(defaultValue));
}
void AnimatorController::addBool(std::string name, bool defaultValue) {
    addParameter(std::move(name), AnimatorParameterType::Bool, defaultValue ? 1.0f : 0.0f);
}
void AnimatorController::addTrigger(std::string name) {
    addParameter(std::move(name), AnimatorParameterType::Trigger, 0);
}

// Both addState overloads end here. For a duplicate name the new clip or tree and speed are
// dropped, and the caller gets the first state's index.
int AnimatorController::addStateImpl(State state) {
    const int existing = stateIndex(state.name);
    if (existing >= 0) {
        Log::error("animator controller '" + name_ + "': state '" + state.name + "' is already defined");
        return existing;
    }
    // Negative, infinite and NaN speeds become 0: -2 is stored as 0, 1.5 is kept.
    state.speed = std::isfinite(state.speed) && state.speed > 0 ? state.speed : 0;
    states_.push_back(std::move(state));
    if (defaultState_ < 0) defaultState_ = 0;
    return int(states_.size()) - 1;
}

int AnimatorController::addState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
    State s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    s.speed = speed;
    return addStateImpl(std::move(s));
}

int AnimatorController::addState(std::string name, std::shared_ptr<const BlendTree> tree, float speed) {
    State s;
    s.name = std::move(name);
    s.tree = std::move(tree);
    s.speed = speed;
    return addStateImpl(std::move(s));
}

void AnimatorController::setDefaultState(std::string_view name) {
    const int i = stateIndex(name);
    if (i < 0) {
        Log::error("animator controller '" + name_ + "': no state '" + std::string(name) +
                   "' to start in");
        return;
    }
    // Reached only for a known name, so a failed call keeps the previous default.
    defaultState_ = i;
}

AnimatorController::TransitionBuilder AnimatorController::addTransitionImpl(int from, std::string_view to) {
    const int target = stateIndex(to);
    if (target < 0) {
        Log::error("animator controller '" + name_ + "': no state '" + std::string(to) +
                   "' for a transition to lead to");
        // Index -1 turns each chained setting into a no-op, so callers can chain without checking.
        return TransitionBuilder(this, -1);
    }
    Transition t;
    t.from = from;
    t.to = target;
    transitions_.push_back(std::move(t));
    return TransitionBuilder(this, int(transitions_.size()) - 1);
}

AnimatorController::TransitionBuilder AnimatorController::addTransition(std::string_view from,
                                                                        std::string_view to) {
    // The source is checked before going on, because -1 passed to addTransitionImpl would mean
    // "from any state".
    const int source = stateIndex(from);
    if (source < 0) {
        Log::error("animator controller '" + name_ + "': no state '" + std::string(from) +
                   "' for a transition to leave");
        return TransitionBuilder(this, -1);
    }
    return addTransitionImpl(source, to);
}

AnimatorController::TransitionBuilder AnimatorController::addAnyStateTransition(std::string_view to) {
    return addTransitionImpl(-1, to);
}

AnimatorController::TransitionBuilder& AnimatorController::TransitionBuilder::when(
    std::string_view parameter, AnimatorConditionMode mode, float threshold) {
    if (index_ < 0) return *this;
    Condition c;
    // An unknown parameter still adds its condition, with index -1. Dropping it would leave the
    // transition with fewer conditions and let it fire too easily.
    c.parameter = owner_->parameterIndex(parameter);
    c.mode = mode;
    c.threshold = finiteOr(threshold, 0);
    if (c.parameter < 0)
        Log::error("animator controller '" + owner_->name_ + "': no parameter '" +
                   std::string(parameter) + "' for a transition condition; it never holds");
    // Looked up by index on each call because adding another transition may reallocate the vector.
    // The builder keeps a plain pointer to the controller, which must outlive it.
    owner_->transitions_[size_t(index_)].conditions.push_back(c);
    return *this;
}

AnimatorController::TransitionBuilder& AnimatorController::TransitionBuilder::duration(float seconds) {
    if (index_ >= 0)
        owner_->transitions_[size_t(index_)].duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return *this;
}

AnimatorController::TransitionBuilder& AnimatorController::TransitionBuilder::exitTime(float normalizedTime) {
    if (index_ >= 0 && std::isfinite(normalizedTime)) {
        owner_->transitions_[size_t(index_)].hasExitTime = true;
        owner_->transitions_[size_t(index_)].exitTime = normalizedTime;
    }
    return *this;
}

AnimatorController::TransitionBuilder& AnimatorController::TransitionBuilder::toSelf(bool allowed) {
    if (index_ >= 0) owner_->transitions_[size_t(index_)].canTransitionToSelf = allowed;
    return *this;
}

// Exact, case-sensitive match; addParameter refuses duplicates, so the first hit is the only one.
int AnimatorController::parameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return int(i);
    return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return int(i);
    return -1;
}

}  // namespace engine
