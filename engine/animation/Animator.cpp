/*
 * Plays one character's state machine and turns it into bone rotations, root movement and solved
 * limbs. Each frame the AnimationSystem calls updateState, which advances the playing state, takes
 * or finishes a transition, blends the sampled poses and writes them to the bones; the root's
 * movement is only stored there, for applyOwnRootMotion or a hook to use. For controllers with an
 * IK pass, beginIK then clears the goals, a hook sets new ones and solveIK bends the limbs over
 * the animated pose. Parameters and states are addressed by their index in the controller, so
 * setController rebuilds everything that depends on those indices.
 */
#include "engine/animation/Animator.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/BlendTree.h"
#include "engine/animation/TwoBoneIK.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// The name getters return a reference, so their "no name" answer has to be a string that outlives
// the call.
const std::string kEmpty;

bool isFinite(float v) { return std::isfinite(v); }

// Whether a world matrix only turns and scales evenly, to within float rounding (a rider
// seated on a bike carries a scale a few ulps off 1 from the seating): no uneven scale,
// no skew, no mirroring. The world poses of the bones hanging unscaled below it then
// follow with quaternions and that one scale.
bool scalesEvenly(const Mat4& m) {
    // The columns are the images of the axes: they must be equally long and perpendicular. The
    // tolerance is relative to the squared scale, so at scale 2 (xx = 4) it is 4e-5. The last test
    // rejects mirroring, and also a matrix scaled to zero, which would pass the others as 0 <= 0.
    const Vec3 x(m[0]), y(m[1]), z(m[2]);
    const float xx = glm::dot(x, x);
    const float tolerance = 1e-5f * xx;
    return std::abs(glm::dot(y, y) - xx) <= tolerance && std::abs(glm::dot(z, z) - xx) <= tolerance &&
           std::abs(glm::dot(x, y)) <= tolerance && std::abs(glm::dot(x, z)) <= tolerance &&
           std::abs(glm::dot(y, z)) <= tolerance && glm::dot(glm::cross(x, y), z) > 0;
}
}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::awake() { rebind(); }

// Without an AnimationSystem in the world this does nothing; a system added later finds the
// animators already in the scene itself. Adding twice is harmless, as the system skips an id it
// already holds.
void Animator::onEnable() {
    if (auto* s = world().system<AnimationSystem>()) s->add(*this);
}

// May run from a hook in the middle of the animation phase: the system walks a copy of its list
// and checks again that each animator is enabled.
void Animator::onDisable() {
    if (auto* s = world().system<AnimationSystem>()) s->remove(*this);
}

// Finds the bones by name, on this object or below it, and takes their present local pose as the
// rest pose. Every key is applied on top of that, so call it while the rig stands at rest: after
// an animated frame, the animated pose would become the rest pose. A bone that isn't found stays
// null and is skipped when poses are written.
void Animator::rebind() {
    Transform& root = transform();
    for (size_t i = 0; i < kHumanBoneCount; ++i) {
        Bone& b = bones_[i];
        const std::string_view name = humanBoneName(HumanBone(i));
        Transform* t = root.gameObject().name() == name ? &root : root.findDeep(name);
        b.transform = t;
        if (t != nullptr) {
            b.restRotation = t->localRotation();
            b.restPosition = t->localPosition();
        }
    }
}

Transform* Animator::boneTransform(HumanBone bone) const {
    return size_t(bone) < kHumanBoneCount ? bones_[size_t(bone)].transform.get() : nullptr;
}

// The text names the object and its controller, so the same mistake made on two differently named
// objects gives two different messages.
void Animator::warnOnce(std::string_view what) const {
    const std::string controllerName = controller_ ? controller_->name() : std::string("no controller");
    const std::string message = "Animator on '" + gameObject().name() + "' (" + controllerName + "): " +
                                std::string(what);
    Log::once(message, message);
}

// Restarts from the new controller's default state, even if the same controller is set again.
// Values, running transition and stored root movement are dropped, since their indices and times
// belong to the old controller. With null the animator stays idle and parameter calls only warn.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    dampVelocity_.clear();
    treeParameters_.clear();
    // A cached entry is found by state index, and the new controller may use the same index for
    // another tree, so the entries must be invalidated.
    for (TreeWeights& m : treeWeights_) m.state = -1;
    current_ = {};
    next_ = {};
    transition_ = -1;
    transitionElapsed_ = 0;
    deltaPosition_ = Vec3(0);
    deltaRotation_ = math::identity();
    velocity_ = Vec3(0);
    if (!controller_) return;
    // values_ and dampVelocity_ run parallel to the controller's parameters, one entry each,
    // whatever the parameter's type.
    for (const auto& p : controller_->parameters()) values_.push_back(p.defaultValue);
    dampVelocity_.assign(values_.size(), 0.0f);
    // One entry per state, also for states without a tree, so that a state's index can be used
    // directly. -1 marks an input with no parameter, which treeWeights reads as 0.
    for (const auto& state : controller_->states()) {
        const BlendTree* tree = state.tree.get();
        treeParameters_.push_back({tree ? controller_->parameterIndex(tree->parameterX()) : -1,
                                   tree ? controller_->parameterIndex(tree->parameterY()) : -1});
    }
    current_.state = controller_->defaultState();
}

// --- Parameters ------------------------------------------------------------------------

int Animator::parameter(std::string_view name, const char* use) const {
    // A result of 0 or more also proves that controller_ is set, which the callers rely on when
    // they look up the parameter's type.
    const int i = controller_ ? controller_->parameterIndex(name) : -1;
    if (i < 0) warnOnce("no parameter '" + std::string(name) + "' to " + use);
    return i;
}

bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->parameterIndex(name) >= 0;
}

// Leaves the calling function with `what` (nothing in the setters) when the index is negative or
// the parameter has another type. A negative index gets no second warning, because parameter() has
// already given one. It expands to several statements, so it can't be the body of an unbraced if.
#define ANIMATOR_EXPECT(index, kind, what)                                                      \
    if ((index) < 0) return what;                                                               \
    if (controller_->parameters()[size_t(index)].type != AnimatorParameterType::kind) {         \
        warnOnce("parameter '" + controller_->parameters()[size_t(index)].name + "' is not a " \
                 #kind);                                                                        \
        return what;                                                                            \
    }

void Animator::setFloat(std::string_view name, float value) {
    const int i = parameter(name, "set");
    ANIMATOR_EXPECT(i, Float, )
    if (!isFinite(value)) return warnOnce("non-finite value for '" + std::string(name) + "' ignored");
    values_[size_t(i)] = value;
    // Drops the speed left from earlier damping, so that a later damped call starts from rest at
    // this value.
    dampVelocity_[size_t(i)] = 0;
}

// Moves the value towards the target by one step and keeps the speed in dampVelocity_ for the next
// call, so it is meant to be called every frame with that frame's time.
void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = parameter(name, "set");
    ANIMATOR_EXPECT(i, Float, )
    if (!isFinite(value) || !isFinite(dampTime) || !isFinite(deltaTime))
        return warnOnce("non-finite damping of '" + std::string(name) + "' ignored");
    if (dampTime <= 0) {  // no damping: the value is set at once, also in a frame of no time
        values_[size_t(i)] = value;
        dampVelocity_[size_t(i)] = 0;
        return;
    }
    values_[size_t(i)] =
        math::smoothDamp(values_[size_t(i)], value, dampVelocity_[size_t(i)], dampTime, deltaTime);
}

float Animator::getFloat(std::string_view name) const {
    const int i = parameter(name, "read");
    ANIMATOR_EXPECT(i, Float, 0.0f)
    return values_[size_t(i)];
}

void Animator::setInteger(std::string_view name, int value) {
    const int i = parameter(name, "set");
    ANIMATOR_EXPECT(i, Int, )
    values_[size_t(i)] = float(value);
}

int Animator::getInteger(std::string_view name) const {
    const int i = parameter(name, "read");
    ANIMATOR_EXPECT(i, Int, 0)
    return int(values_[size_t(i)]);
}

void Animator::setBool(std::string_view name, bool value) {
    const int i = parameter(name, "set");
    ANIMATOR_EXPECT(i, Bool, )
    values_[size_t(i)] = value ? 1.0f : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    const int i = parameter(name, "read");
    // A trigger can be read like a bool. Reading doesn't use it up; only a taken transition or
    // resetTrigger clears it.
    if (i >= 0 && controller_->parameters()[size_t(i)].type == AnimatorParameterType::Trigger)
        return values_[size_t(i)] != 0;
    ANIMATOR_EXPECT(i, Bool, false)
    return values_[size_t(i)] != 0;
}

// Stays set until a transition that has it as a condition is taken, which may be many frames
// later, or until resetTrigger or a new controller.
void Animator::setTrigger(std::string_view name) {
    const int i = parameter(name, "set");
    ANIMATOR_EXPECT(i, Trigger, )
    values_[size_t(i)] = 1;
}

void Animator::resetTrigger(std::string_view name) {
    const int i = parameter(name, "reset");
    ANIMATOR_EXPECT(i, Trigger, )
    values_[size_t(i)] = 0;
}

#undef ANIMATOR_EXPECT

// --- States ----------------------------------------------------------------------------

const std::vector<float>& Animator::treeWeights(int state) const {
    // Works out a tree's child weights for the present parameter values, or returns them from a
    // small cache, since motionLength and samplePlaying both ask for them in a frame. The state
    // must have a tree. The reference points into the cache, so use it up before asking for other
    // weights.
    const std::array<int, 2>& index = treeParameters_[size_t(state)];
    const float x = index[0] >= 0 ? values_[size_t(index[0])] : 0;
    const float y = index[1] >= 0 ? values_[size_t(index[1])] : 0;
    // Compared bit by bit, so a hit means exactly the same inputs. 0.0 and -0.0 count as
    // different, which costs only a recalculation.
    const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    for (const TreeWeights& m : treeWeights_)
        if (m.state == state && same(m.x, x) && same(m.y, y)) return m.weights;
    TreeWeights& m = treeWeights_[nextTreeWeights_];
    // Slots are replaced in turn, the oldest filled first.
    nextTreeWeights_ = (nextTreeWeights_ + 1) % treeWeights_.size();
    controller_->states()[size_t(state)].tree->weights(x, y, m.weights);
    m.state = state;
    m.x = x;
    m.y = y;
    return m.weights;
}

// Seconds one pass through the state takes at speed 1. It is always above 0, because advance
// divides by it.
float Animator::motionLength(int state) const {
    if (!controller_ || state < 0) return 1;
    const auto& s = controller_->states()[size_t(state)];
    if (s.clip) return s.clip->length();
    if (s.tree && !s.tree->children().empty()) {
        const BlendTree& tree = *s.tree;
        const std::vector<float>& weights = treeWeights(state);
        float len = 0;
        // The children's lengths are averaged by weight: a 1.2 s clip at 0.25 and a 0.8 s clip at
        // 0.75 give 0.3 + 0.6 = 0.9 s. All children then run through one cycle together, however
        // long each is by itself.
        for (size_t i = 0; i < tree.children().size(); ++i) len += weights[i] * tree.children()[i].clip->length();
        return len > 0 ? len : 1;
    }
    return 1;
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (layer != 0) return warnOnce("only layer 0 exists; play on layer " + std::to_string(layer) + " ignored");
    const int i = controller_ ? controller_->stateIndex(state) : -1;
    if (i < 0) return warnOnce("no state '" + std::string(state) + "' to play");
    // Negative infinity means "no start time given": a state that is already playing carries on,
    // any other starts at 0.
    const bool keep = std::isinf(normalizedTime) && normalizedTime < 0;
    if (!keep && !isFinite(normalizedTime)) return warnOnce("non-finite normalized time ignored");
    const int before = current_.state;
    // A running transition is cut off, not finished: its target is dropped and the asked state
    // takes over without a blend.
    transition_ = -1;
    current_.state = i;
    // Both times are set together, so that the jump isn't counted as distance travelled when the
    // root motion between them is sampled.
    if (!keep || before != i) current_.normalized = current_.lastNormalized = keep ? 0 : normalizedTime;
}

void Animator::forceStateNormalizedTime(float normalizedTime) {
    if (!isFinite(normalizedTime)) return warnOnce("non-finite normalized time ignored");
    // During a transition the state being entered is the one that is kept and moved to the new
    // time.
    if (transition_ >= 0) {
        current_ = next_;
        transition_ = -1;
    }
    current_.normalized = current_.lastNormalized = normalizedTime;
}

// During a transition this is still the state being left; nextStateName gives the one being
// entered.
const std::string& Animator::currentStateName(int layer) const {
    if (layer != 0 || !controller_ || current_.state < 0) return kEmpty;
    return controller_->states()[size_t(current_.state)].name;
}

// Counts on past 1 as the state repeats: 2.25 is a quarter of the way through the third pass.
float Animator::normalizedTime(int layer) const {
    if (layer != 0 || !controller_ || current_.state < 0) return 0;
    return float(current_.normalized);
}

bool Animator::isInTransition(int layer) const { return layer == 0 && transition_ >= 0; }

const std::string& Animator::nextStateName(int layer) const {
    if (layer != 0 || transition_ < 0) return kEmpty;
    return controller_->states()[size_t(next_.state)].name;
}

// Zero, negative and non-finite speeds all stop the animation; it can't be played backwards this
// way.
void Animator::setSpeed(float speed) { speed_ = isFinite(speed) && speed > 0 ? speed : 0; }

// --- Frame steps -----------------------------------------------------------------------

void Animator::advance(Playing& p, double seconds) const {
    // Remembered even when the state is invalid. samplePlaying takes the root motion from here to
    // the new time, so advance must run once per frame, before sampling.
    p.lastNormalized = p.normalized;
    if (p.state < 0) return;
    const float stateSpeed = controller_->states()[size_t(p.state)].speed;
    // 0.1 s at state speed 2 in a 4 s motion adds 0.1 * 2 / 4 = 0.05.
    p.normalized += seconds * stateSpeed / motionLength(p.state);
}

bool Animator::conditionsHold(int transition) const {
    const auto& t = controller_->transitions()[size_t(transition)];
    // The time isn't wrapped, so an exit time of 0.9 is still met at 1.4: it is a point to have
    // passed, not one hit again in each cycle.
    if (t.hasExitTime && current_.normalized < t.exitTime) return false;
    for (const auto& c : t.conditions) {
        // A condition whose parameter wasn't found never holds. takeTransitions depends on this
        // when it uses the indices of a chosen transition unchecked.
        if (c.parameter < 0) return false;
        const float v = values_[size_t(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v != 0; break;
            case AnimatorConditionMode::IfNot: ok = v == 0; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = v == c.threshold; break;
            case AnimatorConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    // All conditions have to hold. A transition with neither conditions nor exit time is therefore
    // taken at the first chance.
    return true;
}

void Animator::takeTransitions() {
    const auto& all = controller_->transitions();
    int chosen = -1;
    // Transitions from any state are looked at before the current state's own.
    for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
        for (size_t i = 0; i < all.size(); ++i) {
            const auto& t = all[i];
            if (pass == 0 ? t.from != -1 : t.from != current_.state) continue;
            // Without this, a transition from any state would restart its own target on every
            // frame its conditions hold.
            if (pass == 0 && t.to == current_.state && !t.canTransitionToSelf) continue;
            // The first match in the controller's order wins, so the order of the transitions is
            // their priority.
            if (conditionsHold(int(i))) {
                chosen = int(i);
                break;
            }
        }
    }
    if (chosen < 0) return;
    const auto& t = all[size_t(chosen)];
    // Only the triggers of the chosen transition are used up; others that are set keep waiting.
    for (const auto& c : t.conditions)
        if (controller_->parameters()[size_t(c.parameter)].type == AnimatorParameterType::Trigger)
            values_[size_t(c.parameter)] = 0;
    Playing target;
    target.state = t.to;
    // Switches at once. It also keeps zero durations out of transition_, where updateState divides
    // by the duration.
    if (t.duration <= 0) {
        current_ = target;
        return;
    }
    transition_ = chosen;
    next_ = target;
    transitionElapsed_ = 0;
}

// Gives the pose at the state's present time and the root's movement since its last one. The pose
// is overwritten, not added to, and a state with neither clip nor tree yields a default pose and
// no movement.
void Animator::samplePlaying(const Playing& p, Pose& pose, RootDelta& root) {
    root = {};
    const auto& s = controller_->states()[size_t(p.state)];
    if (s.clip) {
        const double len = s.clip->length();
        s.clip->sample(float(p.normalized * len), pose);
        root = s.clip->rootMotion(p.lastNormalized * len, p.normalized * len);
        return;
    }
    pose = Pose();
    if (!s.tree) return;
    const BlendTree& tree = *s.tree;
    const std::vector<float>& weights = treeWeights(p.state);
    float total = 0;
    for (size_t i = 0; i < tree.children().size(); ++i) {
        const float w = weights[i];
        if (w <= 0) continue;
        const AnimationClip& clip = *tree.children()[i].clip;
        const double len = clip.length();
        clip.sample(float(p.normalized * len), childPose_);
        // With weights 0.5, 0.3 and 0.2 the shares are 1, 0.3 / 0.8 = 0.375 and 0.2 / 1, which
        // leaves each child with its own weight in the end. Skipping weights of 0 above keeps
        // total positive here.
        total += w;
        // Running mean: the first child is taken whole, each later one by its share.
        pose.blendToward(childPose_, w / total);
        const RootDelta d = clip.rootMotion(p.lastNormalized * len, p.normalized * len);
        // Movement is simply summed by weight, as it needs no shortest-arc blend.
        root.position += d.position * w;
        root.yaw += d.yaw * w;
    }
}

void Animator::updateState(float deltaTime) {
    if (!controller_ || current_.state < 0) return;
    // A bad frame time counts as no time: the pose is still written, but nothing advances.
    if (!isFinite(deltaTime) || deltaTime < 0) deltaTime = 0;
    const double seconds = double(deltaTime) * speed_;
    advance(current_, seconds);
    // While a transition runs, both states advance and no other transition is looked for, so it
    // can't be interrupted by conditions. The frame that finishes one doesn't start another
    // either.
    if (transition_ >= 0) {
        advance(next_, seconds);
        transitionElapsed_ += float(seconds);
        if (transitionElapsed_ >= controller_->transitions()[size_t(transition_)].duration) {
            current_ = next_;
            transition_ = -1;
        }
    } else {
        takeTransitions();
    }

    RootDelta root;
    samplePlaying(current_, pose_, root);
    if (transition_ >= 0) {
        RootDelta nextRoot;
        samplePlaying(next_, blendPose_, nextRoot);
        // 0.1 s into a 0.25 s transition the next state has weight 0.4. The elapsed time follows
        // the animator's speed but not the speeds of the two states.
        const float w = math::clamp01(transitionElapsed_ /
                                      controller_->transitions()[size_t(transition_)].duration);
        pose_.blendToward(blendPose_, w);
        root.position = root.position * (1 - w) + nextRoot.position * w;
        root.yaw = root.yaw * (1 - w) + nextRoot.yaw * w;
    }

    for (size_t i = 0; i < kHumanBoneCount; ++i) {
        Bone& b = bones_[i];
        Transform* t = b.transform.get();
        if (t == nullptr) continue;
        // Clip rotations are relative to the rest pose, so they go to the right of it. Every bone
        // is written each frame, which also wipes out what the last IK pass did to its rotation.
        const Quat r = b.restRotation * pose_.rotations[i];
        // Only the hips get a position; the other bones keep their local offsets, and with them
        // the limbs' lengths.
        if (HumanBone(i) == HumanBone::Hips)
            t->setLocalPositionAndRotation(b.restPosition + pose_.hipsOffset, r);
        else
            t->setLocalRotation(r);
    }

    // The sampled movement is in the character's own frame and is turned into the world here. For
    // the turn, rot * yaw * inverse(rot) is the world rotation that, multiplied onto rot from the
    // left, gives rot * yaw.
    const Quat rot = transform().rotation();
    deltaPosition_ = rot * root.position;
    deltaRotation_ = rot * math::angleAxis(root.yaw, math::kUp) * glm::inverse(rot);
    // Divided by the unscaled frame time, so at speed 0.5 the velocity is halved as well. A frame
    // of no time gives zero instead of dividing by it.
    velocity_ = deltaTime > 0 ? deltaPosition_ / deltaTime : Vec3(0);
}

void Animator::applyOwnRootMotion() {
    if (!controller_) return;
    Transform& t = transform();
    // Normalized because repeated multiplication would let rounding errors build up in the
    // rotation over many frames.
    t.setPositionAndRotation(t.position() + deltaPosition_, glm::normalize(deltaRotation_ * t.rotation()));
}

// --- Inverse kinematics ----------------------------------------------------------------

void Animator::beginIK() {
    for (Goal& goal : ik_.goals) goal = Goal();
    ik_.bodyPositionSet = ik_.bodyRotationSet = false;
}

bool Animator::hasIKWork() const {
    // Body settings have no weight, so being set is enough. A goal needs both a target and a
    // weight above 0.
    if (ik_.bodyPositionSet || ik_.bodyRotationSet) return true;
    for (const Goal& goal : ik_.goals)
        if ((goal.positionSet && goal.positionWeight > 0) || (goal.rotationSet && goal.rotationWeight > 0)) return true;
    return false;
}

void Animator::solveIK(std::array<TwoBoneIK::Limb, kIKGoalCount>& limbs) {
    // Most figures set no goal in a pass (pedestrians never do): nothing to look up.
    if (!hasIKWork()) return;
    std::array<Transform*, kHumanBoneCount> bone;
    for (size_t i = 0; i < kHumanBoneCount; ++i) bone[i] = bones_[i].transform.get();
    auto boneTransform = [&](HumanBone b) { return bone[size_t(b)]; };
    Transform* hips = boneTransform(HumanBone::Hips);
    if (hips == nullptr) return;
    // The body is moved before anything else is read, because the limbs hang from the hips and
    // must be solved from where they end up.
    if (ik_.bodyPositionSet) hips->setPosition(ik_.bodyPosition);
    if (ik_.bodyRotationSet) hips->setRotation(ik_.bodyRotation);

    // World poses of the bones worked out from the hips down with quaternions, which is
    // much cheaper than rebuilding each bone's world matrix. It holds for a bone whose
    // world matrix is its world rotation times the hips' even world scale: the hips when
    // they scale evenly, and a bone hanging unscaled from its rig parent when the parent
    // is such a bone, as the rig builder makes them. Any other bone is read from its
    // transform, and so are all the bones below it. Worked out only once a goal needs them.
    struct WorldPose {
        Vec3 position;
        Quat rotation;
        bool known = false;
        bool evenlyScaled = false;  // world matrix = rotation times `scale`
    };
    std::array<WorldPose, kHumanBoneCount> world;
    float scale = 1;
    bool prepared = false;
    // Must run before hangsFromHips and poseOf. It marks the hips as known, which is where the
    // recursion in poseOf ends.
    auto prepare = [&] {
        const Mat4& hipsMatrix = hips->localToWorld();
        scale = glm::length(Vec3(hipsMatrix[0]));
        world[size_t(HumanBone::Hips)] = {Vec3(hipsMatrix[3]), hips->rotation(), true, scalesEvenly(hipsMatrix)};
        prepared = true;
    };
    auto hangsFromRigParent = [&](HumanBone b) {
        const Transform* t = boneTransform(b);
        return t->parent() == boneTransform(humanBoneParent(b)) && t->localScale() == Vec3(1);
    };
    auto poseOf = [&](HumanBone b, auto& self) -> const WorldPose& {
        WorldPose& w = world[size_t(b)];
        if (w.known) return w;
        Transform* t = boneTransform(b);
        // The parent's pose is worked out first and kept, so limbs sharing a spine walk it only
        // once. The lambda gets itself as an argument because it can't call itself by name.
        if (hangsFromRigParent(b)) {
            const WorldPose& p = self(humanBoneParent(b), self);
            if (p.evenlyScaled) {
                // With the parent at (0, 1, 0), unrotated, at scale 2, a bone at local (0, 0.5, 0)
                // lands at (0, 2, 0).
                w = {p.position + p.rotation * (t->localPosition() * scale), p.rotation * t->localRotation(), true,
                     true};
                return w;
            }
        }
        w = {t->position(), t->rotation(), true, false};
        return w;
    };
    // Whether every bone from `b` up to the hips hangs from its rig parent unscaled, and
    // the hips scale evenly.
    auto hangsFromHips = [&](HumanBone b) {
        // Stops at the first bone that hangs elsewhere, so a bone missing from the rig is never
        // looked into: its child already fails the test.
        for (; b != HumanBone::Hips; b = humanBoneParent(b))
            if (!hangsFromRigParent(b)) return false;
        return world[size_t(HumanBone::Hips)].evenlyScaled;
    };

    // Limbs that hang from the hips bone by bone are gathered with where they hang, and
    // their world poses worked out and solved together after the last goal: none of them
    // reads a joint that another moves. The others are solved in their turn from their
    // world poses, after those gathered before them.
    size_t gathered = 0;
    auto solveGathered = [&] {
        TwoBoneIK::solve(std::span<const TwoBoneIK::Limb>(limbs.data(), gathered));
        // The slots are used again. At most one limb is added per goal, so the array of
        // kIKGoalCount never overflows.
        gathered = 0;
    };
    const Vec3 forward = transform().forward();
    for (size_t g = 0; g < kIKGoalCount; ++g) {
        const Goal& goal = ik_.goals[g];
        // A weight without a target counts as 0, so setting only the weight leaves the limb alone.
        const float wp = goal.positionSet ? goal.positionWeight : 0;
        const float wr = goal.rotationSet ? goal.rotationWeight : 0;
        if (wp <= 0 && wr <= 0) continue;
        const auto chain = ikChain(AvatarIKGoal(g));
        Transform* upper = boneTransform(chain[0]);
        Transform* lower = boneTransform(chain[1]);
        Transform* end = boneTransform(chain[2]);
        // The upper bone needs a parent, because its world rotation is read below.
        if (upper == nullptr || lower == nullptr || end == nullptr || upper->parent() == nullptr) {
            warnOnce("the rig has no " + std::string(humanBoneName(chain[2])) + " chain to solve");
            continue;
        }
        TwoBoneIK::Goal solve;
        solve.position = goal.position;
        solve.rotation = goal.rotation;
        solve.positionWeight = wp;
        solve.rotationWeight = wr;
        // Knees bend forward, elbows back.
        const bool leg = AvatarIKGoal(g) == AvatarIKGoal::LeftFoot || AvatarIKGoal(g) == AvatarIKGoal::RightFoot;
        solve.bendHint = leg ? forward : -forward;
        // With other joints in between, the gathered poses can't describe the limb, so it is
        // solved through its transforms. Those gathered earlier go first to keep the goals' order.
        if (lower->parent() != upper || end->parent() != lower) {
            solveGathered();
            TwoBoneIK::solve(*upper, *lower, *end, solve);
            continue;
        }
        if (!prepared) prepare();
        const bool fromHips = hangsFromHips(chain[2]);
        // Empties the array, so this limb is alone in it when it is solved at the end of the loop
        // body.
        if (!fromHips) solveGathered();
        TwoBoneIK::Limb& limb = limbs[gathered++];
        limb.upper = upper;
        limb.lower = lower;
        limb.end = end;
        limb.goal = solve;
        limb.hanging = fromHips;
        if (fromHips) {
            // Only the parent's world pose is needed here; the limb's own joints are handed over
            // as local values.
            const WorldPose& p = poseOf(humanBoneParent(chain[0]), poseOf);
            TwoBoneIK::HangingPose& h = limb.hangingPose;
            h.parentPosition = p.position;
            h.parentRotation = p.rotation;
            h.scale = scale;
            h.upperPosition = upper->localPosition();
            h.lowerPosition = lower->localPosition();
            h.endPosition = end->localPosition();
            h.upperRotation = upper->localRotation();
            h.lowerRotation = lower->localRotation();
            h.endRotation = end->localRotation();
            continue;
        }
        const WorldPose& u = poseOf(chain[0], poseOf);
        const WorldPose& l = poseOf(chain[1], poseOf);
        const WorldPose& e = poseOf(chain[2], poseOf);
        limb.pose.upperPosition = u.position;
        limb.pose.lowerPosition = l.position;
        limb.pose.endPosition = e.position;
        limb.pose.upperRotation = u.rotation;
        limb.pose.lowerRotation = l.rotation;
        limb.pose.endRotation = e.rotation;
        // The upper bone may hang from an object that isn't its rig parent; then that object's
        // rotation is the one that counts.
        limb.pose.parentRotation = upper->parent() == boneTransform(humanBoneParent(chain[0]))
                                       ? poseOf(humanBoneParent(chain[0]), poseOf).rotation
                                       : upper->parent()->rotation();
        solveGathered();
    }
    solveGathered();
}

void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) {
    if (size_t(goal) >= kIKGoalCount || !isFinite(weight)) return;
    ik_.goals[size_t(goal)].positionWeight = math::clamp01(weight);
}

void Animator::setIKRotationWeight(AvatarIKGoal goal, float weight) {
    if (size_t(goal) >= kIKGoalCount || !isFinite(weight)) return;
    ik_.goals[size_t(goal)].rotationWeight = math::clamp01(weight);
}

float Animator::getIKPositionWeight(AvatarIKGoal goal) const {
    return size_t(goal) < kIKGoalCount ? ik_.goals[size_t(goal)].positionWeight : 0;
}

float Animator::getIKRotationWeight(AvatarIKGoal goal) const {
    return size_t(goal) < kIKGoalCount ? ik_.goals[size_t(goal)].rotationWeight : 0;
}

void Animator::setIKPosition(AvatarIKGoal goal, const Vec3& position) {
    // A bad position is ignored and leaves an earlier goal of this pass in place.
    if (size_t(goal) >= kIKGoalCount || !math::isFinite(position)) return;
    ik_.goals[size_t(goal)].position = position;
    ik_.goals[size_t(goal)].positionSet = true;
}

void Animator::setIKRotation(AvatarIKGoal goal, const Quat& rotation) {
    if (size_t(goal) >= kIKGoalCount || !math::isFinite(rotation)) return;
    const float len = glm::length(rotation);
    // A quaternion this short has no usable direction, and dividing by its length would blow up.
    // Any other is brought to unit length.
    if (len < 1e-6f) return;
    ik_.goals[size_t(goal)].rotation = rotation / len;
    ik_.goals[size_t(goal)].rotationSet = true;
}

// Returns the goal if one is set in this pass, otherwise where the hand or foot is now. A hook can
// thus read the animated position and set a corrected one. With no such bone it falls back to the
// character's own position.
Vec3 Animator::getIKPosition(AvatarIKGoal goal) const {
    if (size_t(goal) >= kIKGoalCount) return Vec3(0);
    const Goal& g = ik_.goals[size_t(goal)];
    if (g.positionSet) return g.position;
    const Transform* end = boneTransform(ikChain(goal)[2]);
    return end ? end->position() : transform().position();
}

Quat Animator::getIKRotation(AvatarIKGoal goal) const {
    if (size_t(goal) >= kIKGoalCount) return math::identity();
    const Goal& g = ik_.goals[size_t(goal)];
    if (g.rotationSet) return g.rotation;
    const Transform* end = boneTransform(ikChain(goal)[2]);
    return end ? end->rotation() : transform().rotation();
}

// Like getIKPosition, this gives the value set in this pass or else the hips as animated, so a
// hook can lower the body by an offset from it.
Vec3 Animator::bodyPosition() const {
    if (ik_.bodyPositionSet) return ik_.bodyPosition;
    const Transform* hips = boneTransform(HumanBone::Hips);
    return hips ? hips->position() : transform().position();
}

Quat Animator::bodyRotation() const {
    if (ik_.bodyRotationSet) return ik_.bodyRotation;
    const Transform* hips = boneTransform(HumanBone::Hips);
    return hips ? hips->rotation() : transform().rotation();
}

// Takes effect only when solveIK runs; until then the hips stay where the animation put them.
void Animator::setBodyPosition(const Vec3& position) {
    if (!math::isFinite(position)) return;
    ik_.bodyPosition = position;
    ik_.bodyPositionSet = true;
}

void Animator::setBodyRotation(const Quat& rotation) {
    if (!math::isFinite(rotation) || glm::length(rotation) < 1e-6f) return;
    ik_.bodyRotation = glm::normalize(rotation);
    ik_.bodyRotationSet = true;
}

}  // namespace engine
