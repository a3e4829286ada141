#pragma once

#include "engine/animation/HumanBone.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace content {

// Sizes of the humanoid rig, in metres. Bones hang from each other in the order of
// engine::humanBoneParent; every bone's rest rotation is the identity, so the rest pose
// stands upright facing +Z with the arms hanging down at the sides. Left is -X.
struct HumanoidProportions {
    float upperLegLength = 0.44f;  // m, hip joint to knee
    float lowerLegLength = 0.44f;  // m, knee to ankle
    float ankleHeight = 0.07f;     // m, ankle above the sole
    float hipWidth = 0.2f;         // m, between the two hip joints
    float spineLength = 0.1f;      // m, hips to the spine joint
    float chestLength = 0.15f;     // m, spine joint to the chest joint
    float neckHeight = 0.28f;      // m, chest joint to the base of the neck
    float headHeight = 0.1f;       // m, base of the neck to the head joint
    float shoulderHeight = 0.24f;  // m, chest joint to the shoulder joints
    float shoulderWidth = 0.36f;   // m, between the two shoulder joints
    float upperArmLength = 0.28f;  // m, shoulder to elbow
    float lowerArmLength = 0.26f;  // m, elbow to wrist

    // Height of the hips above the soles when standing in the rest pose.
    float hipsHeight() const { return upperLegLength + lowerLegLength + ankleHeight; }
};

// Builds the bones (objects named by engine::humanBoneName) under `root`, the
// character's own object whose origin is on the ground between the feet, and adds an
// Animator to the root when it has none. Returns the root's Animator, bound to the new
// bones. Meshes, colliders and ragdoll bodies are hung on the bone objects afterwards;
// call it once per root (a second call adds a second skeleton that the animator ignores).
engine::Animator& buildHumanoidRig(engine::GameObject& root, const HumanoidProportions& proportions = {});

}  // namespace content
