/*
 * Builds a small world for tests of the player on foot and keeps direct pointers to the parts they
 * drive or inspect. The constructor makes the hub, floor, camera and player in that order but runs
 * no step, so a test sets up its own input and camera before time first advances. The world owns
 * the objects; the pointers only borrow them and are valid while those objects live.
 */
#pragma once

#include "content/models/ContentLayers.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/player/GameControl.h"
#include "game/player/PlayerTemplate.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "tests/fixtures/GameWorld.h"

namespace onfoot_test {

// The headless scene with a wide floor, the input hub, a main camera and the player
// standing at the origin facing +Z.
class OnFootFixture {
public:
    explicit OnFootFixture(testing_support::GameWorld::Options options = {}) : gw(options) {
        game::GameControl::resetCommands();
        hub = &gw.create("GameControl").addComponent<game::GameControl>();
        // One unit thick and centred at -0.5, so the walking surface lies at y = 0.
        box("Floor", engine::Vec3(0, -0.5f, 0), engine::Vec3(200, 1, 200));
        camera = &gw.create("Main Camera");
        camera->setTag("MainCamera");
        camera->addComponent<engine::Camera>();
        player = &game::PlayerTemplate::build(gw.scene());
        motor = player->getComponent<game::ThirdPersonCharacter>();
        control = player->getComponent<game::ThirdPersonUserControl>();
        animator = player->getComponent<engine::Animator>();
        body = player->getComponent<engine::RigidBody>();
        capsule = player->getComponent<engine::CapsuleCollider>();
    }
    // The body runs before the members are destroyed, so the world still exists while the statics
    // are reset.
    ~OnFootFixture() { game::GameControl::resetCommands(); }

    // The position is the box's centre, so its top is at centre.y + size.y / 2.
    engine::GameObject& box(const std::string& name, const engine::Vec3& centre, const engine::Vec3& size) {
        engine::GameObject& o = gw.create(name);
        o.setLayer(content::ContentLayers::kGround);
        o.transform().setPosition(centre);
        o.addComponent<engine::BoxCollider>().setSize(size);
        return o;
    }
    // Places the main camera `distance` behind the player at heading `yaw`, looking at it.
    void cameraBehind(float yaw, float distance = 3) {
        // The view is tilted 10 degrees and backs away from a fixed point 1.5 above the world
        // origin, not from the player's current position. With yaw 0 and distance 3 the camera
        // ends up at z = -3 cos 10°, about -2.95.
        const engine::Quat look = engine::math::euler(10, yaw, 0);
        camera->transform().setPositionAndRotation(
            engine::Vec3(0, 1.5f, 0) - look * engine::math::kForward * distance, look);
    }
    float yaw() const { return player->transform().eulerAngles().y; }

    testing_support::GameWorld gw;
    game::GameControl* hub = nullptr;
    engine::GameObject* camera = nullptr;
    engine::GameObject* player = nullptr;
    game::ThirdPersonCharacter* motor = nullptr;
    game::ThirdPersonUserControl* control = nullptr;
    engine::Animator* animator = nullptr;
    engine::RigidBody* body = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
};

}  // namespace onfoot_test
