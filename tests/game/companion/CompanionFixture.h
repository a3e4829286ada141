#pragma once

#include <functional>

#include "content/models/BikeModel.h"
#include "content/models/CarModel.h"
#include "content/models/ContentLayers.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/companion/CompanionSeat.h"
#include "game/companion/CompanionSetup.h"
#include "game/companion/GirlAI.h"
#include "game/companion/GirlDoorHandler.h"
#include "game/companion/GirlSitBikeHandler.h"
#include "game/companion/GirlSitBikeIK.h"
#include "game/companion/GirlSitIK.h"
#include "game/player/BikeComponents.h"
#include "game/player/CarComponents.h"
#include "game/vehicles/BikeTemplates.h"
#include "game/vehicles/CarTemplates.h"
#include "tests/fixtures/GameWorld.h"

namespace companion_test {

// The headless scene for the companion: a flat street, a parked car (facing +Z at the
// origin) and a parked motorbike (facing +Z, 8 m to the west) fitted out as the game fits
// them, and the companion standing 5 m behind the car. The player is a bare stand-in named
// "PlayerController" that tests seat on a vehicle (as a direct child of its seat) or leave
// standing; she follows it.
class CompanionFixture {
public:
    CompanionFixture() {
        engine::Scene& s = gw.scene();
        s.build([&] {
            engine::GameObject& ground = gw.create("Ground");
            ground.setLayer(content::ContentLayers::kGround);
            ground.transform().setPosition(engine::Vec3(0, -0.5f, 0));
            ground.addComponent<engine::BoxCollider>().setSize({400, 1, 400});

            content::CarDesign design;
            design.withDriver = false;
            engine::GameObject& c = content::CarModel::build(s, design);
            game::CarFitting fitting;
            fitting.status = game::VehicleStatus::EmptyOff;
            fitting.wheelRadius = content::CarModel::dimensions(design.body).wheelRadius;
            game::CarTemplates::equip(c, fitting);
            car = &game::CarComponents::fit(c);
            door = &game::GirlDoorHandler::fit(c);

            content::BikeDesign bd;
            bd.withRider = false;
            engine::GameObject& b = content::BikeModel::build(s, bd);
            b.transform().setPosition(engine::Vec3(-8, 0, 0));
            game::BikeTemplates::equip(b, game::VehicleStatus::EmptyOff);
            bike = &game::BikeComponents::fit(b);
            pillion = &game::GirlSitBikeHandler::fit(b);

            player = &gw.create("PlayerController");
            girl = &game::CompanionSetup::build(s);
            girl->transform().setPosition(engine::Vec3(0, 0, -5));
            ai = girl->getComponent<game::GirlAI>();
            ai->player = *player;
        });
        gw.step(30);  // everything settles on its wheels and feet
    }

    void seatPlayerIn(engine::Transform& sitPoint) { player->transform().setParent(&sitPoint, false); }
    void playerOnFoot(const engine::Vec3& at) {
        player->transform().setParent(nullptr);
        player->transform().setPosition(at);
    }
    // Puts her at `trigger`'s place; its trigger fires in the next physics step.
    void walkInto(const engine::Transform& trigger) { girl->transform().setPosition(trigger.position()); }
    // Steps frames of 1/60 s until `done` (true) or `seconds` pass (false).
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const double end = gw.time().time() + seconds;
        while (gw.time().time() < end) {
            gw.step(1);
            if (done()) return true;
        }
        return false;
    }
    double now() const { return gw.time().time(); }

    game::GirlSitIK& sitIK() const { return *girl->getComponent<game::GirlSitIK>(); }
    game::GirlSitBikeIK& bikeIK() const { return *girl->getComponent<game::GirlSitBikeIK>(); }
    game::CompanionSeat& seat() const { return *girl->getComponent<game::CompanionSeat>(); }
    engine::Animator& animator() const { return *girl->getComponent<engine::Animator>(); }
    engine::CapsuleCollider& capsule() const { return *girl->getComponent<engine::CapsuleCollider>(); }
    engine::RigidBody& body() const { return *girl->getComponent<engine::RigidBody>(); }
    // Everything that makes her a passenger, or everything that makes her a walker again.
    bool passenger() const { return capsule().isTrigger() && body().isKinematic(); }
    bool walker() const {
        return girl->transform().parent() == nullptr && !capsule().isTrigger() && !body().isKinematic() &&
               ai->enabled();
    }

    testing_support::GameWorld gw;
    game::CarComponents* car = nullptr;
    game::GirlDoorHandler* door = nullptr;
    game::BikeComponents* bike = nullptr;
    game::GirlSitBikeHandler* pillion = nullptr;
    engine::GameObject* player = nullptr;
    engine::GameObject* girl = nullptr;
    game::GirlAI* ai = nullptr;
};

}  // namespace companion_test
