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
    struct RotationKey {
        float time;
        Quat value;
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

    std::string name_;
    float length_;
    bool loop_;
    std::array<std::vector<RotationKey>, kHumanBoneCount> bones_;
    std::vector<VectorKey> hips_;
    std::vector<RootKey> root_;
};

}  // namespace engine
