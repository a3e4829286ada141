#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

enum class HairStyle { Short, Long, Cap };

// Colours and build of one figure; colours are r, g, b, a in 0..1.
struct HumanLook {
    engine::Vec4 skin{0.87f, 0.69f, 0.56f, 1};
    engine::Vec4 hair{0.16f, 0.11f, 0.07f, 1};
    engine::Vec4 shirt{0.2f, 0.35f, 0.7f, 1};
    engine::Vec4 trousers{0.16f, 0.2f, 0.32f, 1};
    engine::Vec4 shoes{0.1f, 0.1f, 0.1f, 1};
    HairStyle hairStyle = HairStyle::Short;
    bool longSleeves = false;
};

struct HumanDesign {
    HumanLook look;
    float height = 1.8f;        // m, soles to the top of the head
    float mass = 70;            // kg, the walking body
    // On-foot figures get the walking body: a rigid body, a capsule collider and an audio
    // source on the root. Seated drivers get only the audio source (their death sound).
    bool walker = true;
};

// The humanoid figure on the animation rig (content/animation/HumanoidRig.h), with a
// box-and-sphere mesh on each bone and a ragdoll: a rigid body with a collider on the
// hips, chest, head and each upper and lower limb, tied by joints. The ragdoll's bodies
// are kinematic and its colliders disabled until the game lets it go (all on the layer
// "Ragdoll", tagged "Human"), so it follows the animation and never pushes the figure.
//
// The root, named `name`, stands with its origin on the ground between the feet, facing
// +Z, tagged "Human" on the layer "Human". Its first child "Hips" is the ragdoll's root.
class HumanModel {
public:
    static engine::GameObject& build(engine::Scene& scene, const std::string& name, const HumanDesign& design);

    static HumanLook playerLook();
    static HumanLook companionLook();
    static constexpr int kPedestrianLooks = 4;
    // variant is taken modulo kPedestrianLooks.
    static HumanLook pedestrianLook(int variant);
    // Puts the bones in a seated pose (hips lowered, thighs forward, hands reaching ahead),
    // for figures that sit in a vehicle without an animator driving them.
    static void poseSeated(engine::GameObject& figure);
};

}  // namespace content
