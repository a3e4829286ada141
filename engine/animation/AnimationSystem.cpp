#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/World.h"

namespace engine {

namespace {
bool overrides(const GameObject& object, Hook hook) {
    for (const Component* c : object.components())
        if (c->isActiveAndEnabled() && hasHook(c->hookMask(), hook)) return true;
    return false;
}
}  // namespace

AnimationSystem::AnimationSystem(World& world) : world_(&world) {
    // Animators already in the scene when the system is added.
    sceneLoaded(world.scene());
}

void AnimationSystem::sceneLoaded(Scene& scene) {
    for (Animator* a : scene.findObjectsOfType<Animator>()) add(*a);
}

void AnimationSystem::sceneUnloading(Scene& /*scene*/) { animators_.clear(); }

void AnimationSystem::add(Animator& animator) {
    for (const auto& r : animators_)
        if (r.id() == animator.id()) return;
    animators_.emplace_back(animator);
}

void AnimationSystem::remove(Animator& animator) {
    std::erase_if(animators_, [&](const Ref<Animator>& r) { return r.id() == animator.id(); });
}

void AnimationSystem::animate(float deltaTime) {
    std::erase_if(animators_, [](const Ref<Animator>& r) { return r.get() == nullptr; });
    // A copy: hooks below may enable, disable or destroy animators. Kept between frames
    // so that its room is reused.
    frame_.assign(animators_.begin(), animators_.end());
    for (const auto& r : frame_)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->updateState(deltaTime);

    Scene& scene = world_->scene();
    for (const auto& r : frame_) {
        Animator* a = r.get();
        if (a == nullptr || !a->isActiveAndEnabled() || a->controller() == nullptr) continue;
        GameObject& object = a->gameObject();
        if (overrides(object, Hook::AnimatorMove))
            scene.send(object, Hook::AnimatorMove, [](Component& c) { c.onAnimatorMove(); });
        else if (a->applyRootMotion())
            a->applyOwnRootMotion();
    }

    for (const auto& r : frame_) {
        Animator* a = r.get();
        if (a == nullptr || !a->isActiveAndEnabled() || a->controller() == nullptr ||
            !a->controller()->ikPass())
            continue;
        a->beginIK();
        // With no component to set goals the pass has nothing to solve.
        if (!overrides(a->gameObject(), Hook::AnimatorIK)) continue;
        scene.send(a->gameObject(), Hook::AnimatorIK, [](Component& c) { c.onAnimatorIK(0); });
        // The hook may have destroyed or switched off the animator.
        if (Animator* again = r.get(); again && again->isActiveAndEnabled()) again->solveIK(ikLimbs_);
    }
}

}  // namespace engine
