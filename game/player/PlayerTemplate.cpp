#include "game/player/PlayerTemplate.h"

#include "content/models/ModelTemplates.h"
#include "content/sounds/GameSounds.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/player/DriveBikeIK.h"
#include "game/player/DriveVehicle.h"
#include "game/player/OnFootAnimator.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"

namespace game {

namespace {
// The capsule rests on its contact margin, a little into the ground: a probe of 0.1 m
// from 0.1 m up would graze the surface and flicker.
constexpr float kGroundCheckDistance = 0.3f;  // m
// A step every 0.3 of the cycle: about two per walk cycle and three per second running.
constexpr float kStepInterval = 0.3f;
}  // namespace

engine::GameObject& PlayerTemplate::build(engine::Scene& scene) {
    return scene.build([&]() -> engine::GameObject& {
        engine::GameObject& player = content::ModelTemplates::buildBare(scene, content::ModelTemplates::kPlayer);
        if (auto* animator = player.getComponent<engine::Animator>()) animator->setController(OnFootAnimator::shared());
        if (auto* audio = player.getComponent<engine::AudioSource>()) audio->setSpatialBlend(1);

        auto& motor = player.addComponent<ThirdPersonCharacter>();
        motor.m_GroundCheckDistance = kGroundCheckDistance;
        motor.m_StepInterval = kStepInterval;
        motor.footsSoundActive = true;
        motor.m_FootstepSounds = content::GameSounds::get().footsteps;
        player.addComponent<ThirdPersonUserControl>();
        player.addComponent<DriveBikeIK>();

        auto& obstacle = player.addComponent<engine::NavMeshObstacle>();
        if (const auto* capsule = player.getComponent<engine::CapsuleCollider>()) {
            obstacle.radius = capsule->radius();
            obstacle.height = capsule->height();
            obstacle.center = capsule->center();
        }
        DriveVehicle::fit(player);
        return player;
    });
}

void PlayerTemplate::registerIn(engine::TemplateLibrary& library) {
    library.add(content::ModelTemplates::kPlayer, [](engine::Scene& scene) -> engine::GameObject& { return build(scene); });
}

}  // namespace game
