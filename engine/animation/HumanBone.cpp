#include "engine/animation/HumanBone.h"

namespace engine {

namespace {
constexpr std::array<std::string_view, kHumanBoneCount> kNames = {
    "Hips",          "Spine",         "Chest",        "Neck",          "Head",
    "LeftUpperArm",  "LeftLowerArm",  "LeftHand",     "RightUpperArm", "RightLowerArm",
    "RightHand",     "LeftUpperLeg",  "LeftLowerLeg", "LeftFoot",      "RightUpperLeg",
    "RightLowerLeg", "RightFoot"};
}  // namespace

std::string_view humanBoneName(HumanBone bone) {
    const size_t i = size_t(bone);
    return i < kHumanBoneCount ? kNames[i] : std::string_view("?");
}

std::optional<HumanBone> humanBoneFromName(std::string_view name) {
    for (size_t i = 0; i < kHumanBoneCount; ++i)
        if (kNames[i] == name) return HumanBone(i);
    return std::nullopt;
}

HumanBone humanBoneParent(HumanBone bone) {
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

}  // namespace engine
