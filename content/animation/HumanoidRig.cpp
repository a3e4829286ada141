/*
 * Builds a character's skeleton as a tree of scene objects and gives its root an Animator that
 * drives it. The proportions are first turned into one offset per bone, then a single pass in bone
 * order creates the objects, each under its already created parent. The Animator comes last, once
 * the bones are in place.
 */
#include "content/animation/HumanoidRig.h"

#include <array>

#include "engine/animation/Animator.h"
#include "engine/core/Scene.h"

namespace content {

using engine::HumanBone;
using engine::Vec3;

engine::Animator& buildHumanoidRig(engine::GameObject& root, const HumanoidProportions& p) {
    const float halfHips = p.hipWidth * 0.5f;
    const float halfShoulders = p.shoulderWidth * 0.5f;
    // Each bone's place relative to its parent bone (the hips relative to the root).
    std::array<Vec3, engine::kHumanBoneCount> offset{};
    // With the default sizes this is 0.44 + 0.44 + 0.07 = 0.95 m, which puts the soles on the
    // root's ground level.
    offset[size_t(HumanBone::Hips)] = {0, p.hipsHeight(), 0};
    offset[size_t(HumanBone::Spine)] = {0, p.spineLength, 0};
    offset[size_t(HumanBone::Chest)] = {0, p.chestLength, 0};
    offset[size_t(HumanBone::Neck)] = {0, p.neckHeight, 0};
    offset[size_t(HumanBone::Head)] = {0, p.headHeight, 0};
    // Measured from the chest joint: by default 0.18 m to the left and 0.24 m up.
    offset[size_t(HumanBone::LeftUpperArm)] = {-halfShoulders, p.shoulderHeight, 0};
    offset[size_t(HumanBone::LeftLowerArm)] = {0, -p.upperArmLength, 0};
    offset[size_t(HumanBone::LeftHand)] = {0, -p.lowerArmLength, 0};
    offset[size_t(HumanBone::RightUpperArm)] = {halfShoulders, p.shoulderHeight, 0};
    offset[size_t(HumanBone::RightLowerArm)] = {0, -p.upperArmLength, 0};
    offset[size_t(HumanBone::RightHand)] = {0, -p.lowerArmLength, 0};
    offset[size_t(HumanBone::LeftUpperLeg)] = {-halfHips, 0, 0};
    offset[size_t(HumanBone::LeftLowerLeg)] = {0, -p.upperLegLength, 0};
    offset[size_t(HumanBone::LeftFoot)] = {0, -p.lowerLegLength, 0};
    offset[size_t(HumanBone::RightUpperLeg)] = {halfHips, 0, 0};
    offset[size_t(HumanBone::RightLowerLeg)] = {0, -p.upperLegLength, 0};
    offset[size_t(HumanBone::RightFoot)] = {0, -p.lowerLegLength, 0};

    engine::Scene& scene = root.scene();
    std::array<engine::Transform*, engine::kHumanBoneCount> bones{};
    // Parents come before their children in the bone order.
    for (size_t i = 0; i < engine::kHumanBoneCount; ++i) {
        const HumanBone bone = HumanBone(i);
        engine::Transform* parent =
            bone == HumanBone::Hips ? &root.transform() : bones[size_t(engine::humanBoneParent(bone))];
        engine::GameObject& o = scene.createObject(std::string(engine::humanBoneName(bone)), parent);
        o.setLayer(root.layer());
        // A local placement, so the skeleton follows wherever the root stands or faces.
        o.transform().setLocalPositionAndRotation(offset[i], engine::math::identity());
        bones[i] = &o.transform();
    }

    auto* animator = root.getComponent<engine::Animator>();
    if (animator == nullptr) return root.addComponent<engine::Animator>();
    // An Animator that was there before these bones has to look them up again.
    animator->rebind();
    return *animator;
}

}  // namespace content
