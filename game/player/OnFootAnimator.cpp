/*
 * Assembles the state machine that animates walking humans. Turn, Forward and Jump steer the
 * blends inside the states, while Crouch and OnGround choose between states. Each build() call
 * returns a fresh controller that the caller may still extend, whereas shared() hands out one
 * const instance.
 */
#include "game/player/OnFootAnimator.h"

#include "content/animation/HumanoidClips.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/BlendTree.h"

namespace game {

using engine::AnimatorConditionMode;
using engine::BlendTree;

std::shared_ptr<engine::AnimatorController> OnFootAnimator::build(bool ikPass) {
    const content::HumanoidClips& clips = content::HumanoidClips::get();
    auto c = std::make_shared<engine::AnimatorController>("OnFoot");
    c->addFloat("Forward");
    c->addFloat("Turn");
    c->addBool("Crouch");
    // Starts true, since a false default would meet the condition for leaving Grounded before
    // anything has written the parameter.
    c->addBool("OnGround", true);
    c->addFloat("Jump");
    c->addFloat("JumpLeg");

    auto grounded = std::make_shared<BlendTree>(BlendTree::twoD("Turn", "Forward"));
    // Samples sit at (Turn, Forward): with Turn 0, Forward 0.5 lands exactly on the walk clip.
    grounded->add(clips.idle, 0, 0).add(clips.walk, 0, 0.5f).add(clips.run, 0, 1);
    grounded->add(clips.turnLeft, -1, 0).add(clips.turnRight, 1, 0);
    auto crouching = std::make_shared<BlendTree>(BlendTree::oneD("Forward"));
    crouching->add(clips.crouchIdle, 0).add(clips.crouchWalk, 1);
    // Rising above 1 m/s, falling below -1 m/s, mixed between.
    auto airborne = std::make_shared<BlendTree>(BlendTree::oneD("Jump"));
    airborne->add(clips.fall, -1).add(clips.jumpUp, 1);

    c->addState("Grounded", std::shared_ptr<const BlendTree>(grounded));
    c->addState("Crouching", std::shared_ptr<const BlendTree>(crouching));
    c->addState("Airborne", std::shared_ptr<const BlendTree>(airborne));
    c->addTransition("Grounded", "Crouching").when("Crouch", AnimatorConditionMode::If).duration(0.2f);
    c->addTransition("Crouching", "Grounded").when("Crouch", AnimatorConditionMode::IfNot).duration(0.2f);
    // Airborne leads back only to Grounded, so a figure landing with Crouch set passes through
    // Grounded before it crouches.
    for (const char* from : {"Grounded", "Crouching"})
        c->addTransition(from, "Airborne").when("OnGround", AnimatorConditionMode::IfNot).duration(0.1f);
    c->addTransition("Airborne", "Grounded").when("OnGround", AnimatorConditionMode::If).duration(0.1f);
    c->setIKPass(ikPass);
    return c;
}

std::shared_ptr<const engine::AnimatorController> OnFootAnimator::shared() {
    // Built on the first call with the default ikPass of true, then kept for the rest of the run.
    static const std::shared_ptr<const engine::AnimatorController> controller = build();
    return controller;
}

}  // namespace game
