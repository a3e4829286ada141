#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

// The bones of the humanoid rig. Each is a GameObject under the character's root whose
// name is humanBoneName(bone); the animator finds them by those names.
enum class HumanBone {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count
};

inline constexpr size_t kHumanBoneCount = size_t(HumanBone::Count);

// "Hips", "LeftUpperArm", ...: the object names the rig builder gives its bones.
std::string_view humanBoneName(HumanBone bone);
// The bone of that name, or nothing.
std::optional<HumanBone> humanBoneFromName(std::string_view name);
// The bone a bone hangs from in the rig (Hips has none: it returns Hips).
HumanBone humanBoneParent(HumanBone bone);

// The ends of the limbs that inverse kinematics can pin.
enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand, Count };

inline constexpr size_t kIKGoalCount = size_t(AvatarIKGoal::Count);

// The three bones of a goal's limb, from the body outwards (upper, lower, end).
constexpr std::array<HumanBone, 3> ikChain(AvatarIKGoal goal) {
    switch (goal) {
        case AvatarIKGoal::LeftFoot:
            return {HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot};
        case AvatarIKGoal::RightFoot:
            return {HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot};
        case AvatarIKGoal::LeftHand:
            return {HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand};
        case AvatarIKGoal::RightHand:
        case AvatarIKGoal::Count: break;
    }
    return {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand};
}

}  // namespace engine
