/*
 * Assembles the pedestrian figures that the spawner clones into the city. registerAll adds one
 * template per variant to the library, and each template calls build when a figure is wanted.
 * build takes the bare content figure and adds the motor, the navigation agent, the controller and
 * the culling, handing each the settings it needs from the figure's own parts.
 */
#include "game/traffic/PedestrianTemplates.h"

#include "content/models/ModelTemplates.h"
#include "content/sounds/GameSounds.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/player/OnFootAnimator.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AICharacterControl.h"
#include "game/traffic/DestroyGameObject.h"

namespace game {

namespace {
constexpr float kGroundCheckDistance = 0.3f;  // m, as the player's: the capsule rests a little into the ground
}  // namespace

engine::GameObject& PedestrianTemplates::build(engine::Scene& scene, int variant) {
    const std::string name = content::ModelTemplates::pedestrianTemplateName(variant);
    return scene.build([&]() -> engine::GameObject& {
        engine::GameObject& figure = content::ModelTemplates::buildBare(scene, name);
        // The animator, the audio source and the capsule further down are optional: a figure
        // without one is still built, only without that setting.
        if (auto* animator = figure.getComponent<engine::Animator>()) animator->setController(OnFootAnimator::shared());
        if (auto* audio = figure.getComponent<engine::AudioSource>()) audio->setSpatialBlend(1);

        auto& motor = figure.addComponent<ThirdPersonCharacter>();
        motor.m_GroundCheckDistance = kGroundCheckDistance;
        // The agent moves the figure along its path; the clips only animate it.
        motor.m_MoveSpeedMultiplier = 0;

        auto& agent = figure.addComponent<engine::NavMeshAgent>();
        agent.speed = kWalkSpeed;
        agent.stoppingDistance = kStoppingDistance;
        if (const auto* capsule = figure.getComponent<engine::CapsuleCollider>()) {
            // The agent takes its size from the collision capsule, so path finding and physics
            // agree on how much room the figure needs. Without a capsule the agent keeps its
            // default size.
            agent.radius = capsule->radius();
            agent.height = capsule->height();
        }

        auto& control = figure.addComponent<AICharacterControl>();
        control.playerRoot = figure.transform().find("Hips");
        control.deathSoundClips = {content::GameSounds::get().cry};

        auto& culling = figure.addComponent<DestroyGameObject>();
        culling.clearDistance = kClearDistance;
        culling.myRoot = figure;
        // The first mesh renderer found on the figure or below it stands for the whole body.
        culling.myBody = figure.getComponentInChildren<engine::MeshRenderer>();
        culling.human = true;
        return figure;
    });
}

void PedestrianTemplates::registerAll(engine::TemplateLibrary& library) {
    // The lambda captures i by value because the library calls it long after this loop has ended.
    for (int i = 0; i < content::ModelTemplates::kPedestrianCount; ++i)
        library.add(content::ModelTemplates::pedestrianTemplateName(i),
                    [i](engine::Scene& scene) -> engine::GameObject& { return build(scene, i); });
}

}  // namespace game
