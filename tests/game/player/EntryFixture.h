#pragma once

#include <functional>

#include "content/models/CarModel.h"
#include "content/models/ContentLayers.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/CarComponents.h"
#include "game/player/DriveVehicle.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootSetup.h"
#include "game/player/PlayerTemplate.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarTemplates.h"
#include "game/vehicles/VehicleControl.h"
#include "tests/fixtures/GameWorld.h"

namespace entry_test {

// The headless scene for getting in and out: a wide flat street around `origin`, one
// content car (with a seated driver) parked at `origin` facing +Z, and the player standing
// in its handle trigger facing the car (heading `carYaw`), with the input hub, both cameras and the scene
// manager as the game sets them up.
class EntryFixture {
public:
    explicit EntryFixture(const engine::Vec3& origin = engine::Vec3(0), bool withDriver = true, float carYaw = 0)
        : origin(origin) {
        game::GameControl::resetCommands();
        engine::Scene& s = gw.scene();
        s.build([&] {
            engine::GameObject& ground = gw.create("Ground");
            ground.setTag("street");
            ground.setLayer(content::ContentLayers::kGround);
            ground.transform().setPosition(origin + engine::Vec3(0, -0.5f, 0));
            ground.addComponent<engine::BoxCollider>().setSize({600, 1, 600});

            content::CarDesign design;
            design.withDriver = withDriver;
            engine::GameObject& c = content::CarModel::build(s, design);
            // As in the city: parked cars sit under a group object.
            c.transform().setParent(&gw.create("ParkedVehicles").transform(), false);
            c.transform().setPositionAndRotation(origin, engine::math::euler(0, carYaw, 0));
            game::CarFitting fitting;
            fitting.status = game::VehicleStatus::EmptyOff;
            fitting.wheelRadius = content::CarModel::dimensions(design.body).wheelRadius;
            car = &game::CarTemplates::equip(c, fitting);
            record = &game::CarComponents::fit(c);

            player = &game::PlayerTemplate::build(s);
            const engine::Transform& handle = *record->handleTrigger;
            // Half a metre out from the handle point, facing the car: inside the trigger.
            player->transform().setPositionAndRotation(handle.position() - handle.forward() * 0.5f, handle.rotation());
            manager = game::OnFootSetup::addTo(s);
        });
        hub = &*game::GameControl::manager;
        drive = player->getComponent<game::DriveVehicle>();
        gw.step(1);
    }
    ~EntryFixture() { game::GameControl::resetCommands(); }

    game::AIVehicle& ai() const { return *car->gameObject().getComponent<game::AIVehicle>(); }
    engine::RigidBody& carBody() const { return *car->gameObject().getComponent<engine::RigidBody>(); }
    game::VehicleCamera& chase() const { return *manager->vehicleCamera; }
    game::PlayerCamera& onFootCamera() const { return *manager->playerCamera; }
    bool onFootComponentsOn() const {
        const auto& c = drive->characterComponents;
        return c.myThirdPersonUserControl->enabled() && c.myThirdPersonCharacter->enabled() &&
               c.myNavMeshObstacle->enabled() && c.myCollider->enabled() && !c.myRigidbody->isKinematic();
    }
    bool onFootComponentsOff() const {
        const auto& c = drive->characterComponents;
        return !c.myThirdPersonUserControl->enabled() && !c.myThirdPersonCharacter->enabled() &&
               !c.myNavMeshObstacle->enabled() && !c.myCollider->enabled() && c.myRigidbody->isKinematic();
    }

    // Steps frames of 1/60 s, calling `check` after each, until `done` or `seconds` pass.
    bool runUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& check = {}) {
        const double end = gw.time().time() + seconds;
        while (gw.time().time() < end) {
            gw.step(1);
            if (check) check();
            if (done()) return true;
        }
        return false;
    }
    // Holds F for a few frames (long enough to span a physics step), then lets go.
    void pressF(const std::function<void()>& check = {}) {
        gw.input().postKey(engine::Key::F, true);
        for (int i = 0; i < 4; ++i) {
            gw.step(1);
            if (check) check();
        }
        gw.input().postKey(engine::Key::F, false);
    }

    testing_support::GameWorld gw;
    engine::Vec3 origin;
    game::VehicleControl* car = nullptr;
    game::CarComponents* record = nullptr;
    engine::GameObject* player = nullptr;
    game::AIContoller* manager = nullptr;
    game::GameControl* hub = nullptr;
    game::DriveVehicle* drive = nullptr;
};

}  // namespace entry_test
