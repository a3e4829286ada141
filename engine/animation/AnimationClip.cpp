/*
 * Stores time-sorted keys for bone rotations, the hips offset and root movement, and blends
 * between neighbouring keys. The costly work is done when keys are added: the arc to the next
 * rotation is computed then, and tracks with the same key times as the one before are flagged so
 * that sample can reuse a search. sample wraps time into the clip, while rootMotion returns the
 * movement between two times and joins cycles when the clip loops.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Index the key is put at.
template <class Key>
size_t insertSorted(std::vector<Key>& keys, Key key) {
    // upper_bound puts a key after those with an equal time, so duplicates stay in the order they
    // were added.
    auto it = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](float t, const Key& k) { return t < k.time; });
    const auto at = keys.insert(it, std::move(key));
    return size_t(at - keys.begin());
}

template <class A, class B>
bool sameTimes(const std::vector<A>& a, const std::vector<B>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const A& x, const B& y) { return x.time == y.time; });
}

// Index of the last key at or before t, and the fraction toward the next one.
template <class Key>
size_t segment(const std::vector<Key>& keys, float t, float& f) {
    // Needs at least one key. f stays 0 at or beyond either end, so a caller that reads key i + 1
    // only when f > 0 stays in range. With keys at 0, 1 and 3, t = 2 gives index 1 and f = (2 - 1)
    // / (3 - 1) = 0.5.
    f = 0;
    if (t <= keys.front().time) return 0;
    if (t >= keys.back().time) return keys.size() - 1;
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const Key& k) { return v < k.time; });
    const size_t i = size_t(it - keys.begin()) - 1;
    const float span = keys[i + 1].time - keys[i].time;
    f = span > 0 ? (t - keys[i].time) / span : 0;
    return i;
}

}  // namespace

AnimationClip::Arc AnimationClip::Arc::between(const Quat& x, const Quat& y) {
    Arc arc;
    arc.to = y;
    float cosTheta = glm::dot(x, y);
    // A quaternion and its negative are the same rotation; negating the target picks the shorter
    // way round.
    if (cosTheta < 0.0f) {
        arc.to = -y;
        cosTheta = -cosTheta;
    }
    // For nearly equal rotations the sine is close to 0 and at would divide by it, so those are
    // blended linearly.
    arc.straight = cosTheta > 1.0f - glm::epsilon<float>();
    if (!arc.straight) {
        arc.angle = glm::acos(cosTheta);
        arc.sinAngle = glm::sin(arc.angle);
    }
    return arc;
}

Quat AnimationClip::Arc::at(const Quat& x, const Quat& y, float t) const {
    // Returns the key itself, not to, which may be its negative.
    if (t >= 1.0f) return y;
    const Quat& z = to;
    if (straight) return Quat(glm::mix(x.w, z.w, t), glm::mix(x.x, z.x, t), glm::mix(x.y, z.y, t), glm::mix(x.z, z.z, t));
    return (glm::sin((1.0f - t) * angle) * x + glm::sin(t * angle) * z) / sinAngle;
}

// A length that is not finite and positive becomes 1, so wrap and rootMotion can divide by it.
AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name_(std::move(name)), length_(std::isfinite(length) && length > 0 ? length : 1.0f), loop_(loop) {}

void AnimationClip::addRotationKey(HumanBone bone, float time, const Quat& rotation) {
    if (size_t(bone) >= kHumanBoneCount || !std::isfinite(time) || !math::isFinite(rotation)) return;
    const float len = glm::length(rotation);
    if (len < 1e-6f) return;
    auto& keys = bones_[size_t(bone)];
    const size_t at = insertSorted(keys, RotationKey{time, rotation / len, {}});
    // An insertion changes two arcs at most: the one into the new key and the one out of it. A key
    // put at index 2 of 5 recomputes arcs 1 and 2.
    for (size_t i = at > 0 ? at - 1 : 0; i <= at && i + 1 < keys.size(); ++i)
        keys[i].next = Arc::between(keys[i].value, keys[i + 1].value);
    findSharedTimes();
}

void AnimationClip::addEulerKey(HumanBone bone, float time, const Vec3& degrees) {
    if (!math::isFinite(degrees)) return;
    addRotationKey(bone, time, math::euler(degrees));
}

void AnimationClip::addHipsOffsetKey(float time, const Vec3& offset) {
    if (!std::isfinite(time) || !math::isFinite(offset)) return;
    insertSorted(hips_, VectorKey{time, offset});
    findSharedTimes();
}

void AnimationClip::findSharedTimes() {
    const std::vector<RotationKey>* last = nullptr;
    for (size_t b = 0; b < kHumanBoneCount; ++b) {
        if (bones_[b].empty()) continue;
        // Compared with the previous track that has keys, skipping empty ones as sample does, so
        // the segment sample carries over belongs to that same track.
        timesAsBefore_[b] = last != nullptr && sameTimes(bones_[b], *last);
        last = &bones_[b];
    }
    hipsTimesAsBones_ = last != nullptr && sameTimes(hips_, *last);
}

void AnimationClip::addRootKey(float time, const Vec3& position, float yawDegrees) {
    if (!std::isfinite(time) || !math::isFinite(position) || !std::isfinite(yawDegrees)) return;
    insertSorted(root_, RootKey{time, RootDelta{position, yawDegrees}});
}

float AnimationClip::wrap(double time) const {
    if (!std::isfinite(time)) return 0;
    if (!loop_) return float(std::clamp(time, 0.0, double(length_)));
    double r = std::fmod(time, double(length_));
    // fmod keeps the sign of the time: with length 2, -0.5 stays -0.5 and becomes 1.5 here.
    if (r < 0) r += length_;
    return float(r);
}

void AnimationClip::sample(float time, Pose& pose) const {
    const float t = wrap(time);
    // The segment of the last track searched, kept for the tracks with its key times.
    size_t i = 0;
    float f = 0;
    for (size_t b = 0; b < kHumanBoneCount; ++b) {
        const auto& keys = bones_[b];
        if (keys.empty()) {
            pose.rotations[b] = math::identity();
            continue;
        }
        if (!timesAsBefore_[b]) i = segment(keys, t, f);
        pose.rotations[b] = f > 0 ? keys[i].next.at(keys[i].value, keys[i + 1].value, f) : keys[i].value;
    }
    if (hips_.empty()) {
        pose.hipsOffset = Vec3(0);
    } else {
        if (!hipsTimesAsBones_) i = segment(hips_, t, f);
        pose.hipsOffset = f > 0 ? hips_[i].value + (hips_[i + 1].value - hips_[i].value) * f : hips_[i].value;
    }
}

// Takes time unwrapped, because rootMotion asks for length_ itself, which wrap would turn into 0
// in a looping clip.
RootDelta AnimationClip::rootAt(float time) const {
    if (root_.empty()) return {};
    float f;
    const size_t i = segment(root_, time, f);
    if (f <= 0) return root_[i].value;
    const RootDelta& a = root_[i].value;
    const RootDelta& b = root_[i + 1].value;
    // Yaw is blended as a plain number, so keys at 0 and 360 degrees make a full turn, with 180
    // halfway.
    return {a.position + (b.position - a.position) * f, a.yaw + (b.yaw - a.yaw) * f};
}

RootDelta AnimationClip::rootMotion(double from, double to) const {
    if (root_.empty() || !std::isfinite(from) || !std::isfinite(to) || to <= from) return {};
    if (!loop_) return rootAt(wrap(from)).inverse().then(rootAt(wrap(to)));
    const double cycleFrom = std::floor(from / length_);
    const double cycleTo = std::floor(to / length_);
    const float inFrom = wrap(from);
    const float inTo = wrap(to);
    if (cycleFrom == cycleTo) return rootAt(inFrom).inverse().then(rootAt(inTo));
    const RootDelta start = rootAt(0);
    const RootDelta cycle = start.inverse().then(rootAt(length_));
    // Across cycles the movement is the rest of the first one, the whole ones between, then the
    // start of the last. With length 2, going from 1.5 to 6.5 joins 1.5 to 2, two whole cycles,
    // and 0 to 0.5.
    RootDelta d = rootAt(inFrom).inverse().then(rootAt(length_));
    // A frame never spans many cycles; the cap keeps a huge jump from looping for long.
    const double whole = std::min(cycleTo - cycleFrom - 1, 1000.0);
    for (double k = 0; k < whole; ++k) d = d.then(cycle);
    return d.then(start.inverse().then(rootAt(inTo)));
}

}  // namespace engine
