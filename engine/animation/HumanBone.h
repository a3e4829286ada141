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
constexpr HumanBone humanBoneParent(HumanBone bone) {
    switch (bone) {
        case HumanBone::Hips: return HumanBone::Hips;
        case HumanBone::Spine: return HumanBone::Hips;
        case HumanBone::Chest: return HumanBone::Spine;
        case HumanBone::Neck: return HumanBone::Chest;
        case HumanBone::Head: return HumanBone::Neck;
        case HumanBone::LeftUpperArm: return HumanBone::Chest;
        case HumanBone::LeftLowerArm: return HumanBone::LeftUpperArm;
        case HumanBone::LeftHand: return HumanBone::LeftLowerArm;
        case HumanBone::RightUpperArm: return HumanBone::Chest;
        case HumanBone::RightLowerArm: return HumanBone::RightUpperArm;
        case HumanBone::RightHand: return HumanBone::RightLowerArm;
        case HumanBone::LeftUpperLeg: return HumanBone::Hips;
        case HumanBone::LeftLowerLeg: return HumanBone::LeftUpperLeg;
        case HumanBone::LeftFoot: return HumanBone::LeftLowerLeg;
        case HumanBone::RightUpperLeg: return HumanBone::Hips;
        case HumanBone::RightLowerLeg: return HumanBone::RightUpperLeg;
        case HumanBone::RightFoot: return HumanBone::RightLowerLeg;
        case HumanBone::Count: break;
    }
    return HumanBone::Hips;
}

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
