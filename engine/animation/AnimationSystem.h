#pragma once

#include <array>
#include <vector>

#include "engine/animation/HumanBone.h"
#include "engine/animation/TwoBoneIK.h"
#include "engine/core/Ref.h"
#include "engine/core/WorldSystem.h"

namespace engine {

class Animator;
class World;

// Runs every enabled Animator of the scene in the frame's animation phase: first all
// state updates, then the root-motion pass, then the inverse-kinematics pass (see
// Animator.h). Add it to the world once: world.addSystem<AnimationSystem>(world).
class AnimationSystem : public WorldSystem {
public:
    explicit AnimationSystem(World& world);

    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void animate(float deltaTime) override;

    // Animators register themselves when enabled; the count is of those registered.
    size_t animatorCount() const { return animators_.size(); }

private:
    friend class Animator;
    void add(Animator& animator);
    void remove(Animator& animator);

    World* world_;
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Animator>> frame_;  // this frame's animators, in registration order
    std::array<TwoBoneIK::Limb, kIKGoalCount> ikLimbs_;  // room for one animator's limbs in the IK pass
};

}  // namespace engine
