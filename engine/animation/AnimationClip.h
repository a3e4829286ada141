#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/animation/HumanBone.h"
#include "engine/animation/Pose.h"
#include "engine/core/Math.h"

namespace engine {

// Joint rotations of the humanoid rig keyed over time, made in code, with optional root
// motion (how far the character itself moves and turns while the clip plays).
//
// Keys may be added in any order; between keys values are interpolated (rotations along
// the shortest arc). Before the first key a track holds its first value, after the last
// key its last one, so a looping clip should key its end like its start. A bone with no
// keys stays in its rest pose.
class AnimationClip {
public:
    // `length` in seconds; values that are not positive and finite become 1 s.
    AnimationClip(std::string name, float length, bool loop);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    bool isLooping() const { return loop_; }

    // A bone's local rotation relative to its rest pose at `time` seconds. Keys at
    // non-finite times or with non-finite values are ignored.
    void addRotationKey(HumanBone bone, float time, const Quat& rotation);
    // The same from Euler angles in degrees (the world's order: z, then x, then y).
    void addEulerKey(HumanBone bone, float time, const Vec3& degrees);
    // The hips' offset from their rest position (metres, hips' parent frame).
    void addHipsOffsetKey(float time, const Vec3& offset);
    // The character's root relative to where it stood at time 0: position in metres in
    // that starting frame, and the turn about up in degrees (positive to the right).
    void addRootKey(float time, const Vec3& position, float yawDegrees = 0);

    bool animates(HumanBone bone) const { return !bones_[size_t(bone)].empty(); }
    bool hasRootMotion() const { return !root_.empty(); }

    // Writes the pose at `time` seconds (wrapped into the clip for looping clips, held
    // at the ends otherwise).
    void sample(float time, Pose& pose) const;
    // The root's movement from `from` to `to` seconds of unwrapped play time (`to` at or
    // after `from`); a looping clip adds whole cycles as it repeats.
    RootDelta rootMotion(double from, double to) const;

private:
    // The arc from a key's value x to the next key's y, worked out once for the slerp
    // between them (which would work it out on every sample). between() and at() are
    // the two halves of glm::slerp, which math::slerp calls between its ends: together
    // they give the same bits as math::slerp(x, y, t) for t > 0.
    struct Arc {
        Quat to;               // y, on x's side of the sphere
        float angle = 0;       // radians between the two
        float sinAngle = 0;
        bool straight = true;  // so close that they are blended straight

        static Arc between(const Quat& x, const Quat& y);
        Quat at(const Quat& x, const Quat& y, float t) const;
    };
    struct RotationKey {
        float time;
        Quat value;
        Arc next;  // unused on a track's last key
    };
    struct VectorKey {
        float time;
        Vec3 value;
    };
    struct RootKey {
        float time;
        RootDelta value;
    };
    float wrap(double time) const;
    RootDelta rootAt(float time) const;
    // Marks the tracks keyed at the same times as the track before them.
    void findSharedTimes();

    std::string name_;
    float length_;
    bool loop_;
    std::array<std::vector<RotationKey>, kHumanBoneCount> bones_;
    std::vector<VectorKey> hips_;
    std::vector<RootKey> root_;
    // Whether a bone's track (and the hips' offset track) has the key times of the last
    // non-empty bone track before it: the two then share the search for the sampled
    // segment. The humanoid clips key every bone at once.
    std::array<bool, kHumanBoneCount> timesAsBefore_{};
    bool hipsTimesAsBones_ = false;
};

}  // namespace engine
