#pragma once

#include <memory>
#include <string>

#include "content/animation/HumanoidRig.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "tests/fixtures/TestWorld.h"

namespace animation_test {

// The headless scene with the animation system, and humanoid characters to build in it.
class AnimationFixture {
public:
    AnimationFixture() { tw.world().addSystem<engine::AnimationSystem>(tw.world()); }

    // A rigged character at `position` facing `yaw` degrees, driven by `controller`.
    engine::Animator& character(std::shared_ptr<const engine::AnimatorController> controller,
                                const engine::Vec3& position = engine::Vec3(0), float yaw = 0,
                                const std::string& name = "Character") {
        engine::GameObject& o = tw.create(name);
        o.transform().setPositionAndRotation(position, engine::math::euler(0, yaw, 0));
        engine::Animator& a = content::buildHumanoidRig(o);
        a.setController(std::move(controller));
        return a;
    }

    // A controller with one state that holds the rest pose.
    static std::shared_ptr<engine::AnimatorController> restController() {
        auto c = std::make_shared<engine::AnimatorController>("rest");
        c->addState("Rest", std::shared_ptr<const engine::AnimationClip>{});
        return c;
    }

    testing_support::TestWorld tw;
};

}  // namespace animation_test
