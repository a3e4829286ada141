/*
 * Converts bones to their text names and back through one table indexed by the enum's value.
 */
#include "engine/animation/HumanBone.h"

namespace engine {

namespace {
// Entry i names the bone whose enum value is i, so reordering the table or the enum alone would
// mislabel bones.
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

}  // namespace engine
