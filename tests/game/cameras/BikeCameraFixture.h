#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/cameras/BikeCameraFallow.h"
#include "game/cameras/Tarn_CinematicCamera.h"
#include "game/cameras/Tarn_FixedCamera.h"
#include "game/vehicles/BikeControl.h"
#include "tests/game/cameras/CameraFixture.h"

namespace camera_test {

inline constexpr int kSolidLayer = 9;  // any layer but "Default"

// The headless scene for the motorbike camera: a stand-in bike facing +Z at the origin
// (a body without gravity with a seat collider, and a BikeControl without its wheels,
// whose own steps therefore stop: its `speed` and `Backward` stay as a test sets them),
// and the camera rig "Rig" / "Pivot" / "Camera" following it. The two rigs on request.
class BikeCameraFixture {
public:
    BikeCameraFixture() {
        bike = &gw.create("Bike");
        body = &bike->addComponent<engine::RigidBody>();
        body->setUseGravity(false);
        engine::GameObject& seat = gw.create("Seat", &bike->transform());
        seat.transform().setLocalPosition({0, 0.8f, 0});
        seat.addComponent<engine::BoxCollider>().setSize({0.4f, 0.4f, 1.2f});
        control = &bike->addComponent<game::BikeControl>();

        rig = &gw.create("Rig");
        pivot = &gw.create("Pivot", &rig->transform());
        lens = &gw.create("Camera", &pivot->transform());
        lensCamera = &lens->addComponent<engine::Camera>();
        camera = &rig->addComponent<game::BikeCameraFallow>();
        camera->pivot = pivot->transform();
        camera->playerCar = control;
    }

    game::Tarn_FixedCamera& addFixed(const engine::Vec3& at) {
        engine::GameObject& o = gw.create("FixedRig");
        o.transform().setPosition(at);
        game::Tarn_FixedCamera& f = o.addComponent<game::Tarn_FixedCamera>();
        f.Came = *camera;
        return f;
    }
    game::Tarn_CinematicCamera& addCinematic(const engine::Vec3& at = {0, 1, 10}) {
        engine::GameObject& o = gw.create("CinematicRig");
        o.transform().setPositionAndRotation(at, engine::math::euler(0, 180, 0));  // facing back at the bike
        game::Tarn_CinematicCamera& c = o.addComponent<game::Tarn_CinematicCamera>();
        c.Came = *camera;
        return c;
    }
    // A static box on `layer`, a trigger volume when asked.
    engine::GameObject& box(const engine::Vec3& centre, const engine::Vec3& size, int layer = kSolidLayer,
                            bool trigger = false) {
        engine::GameObject& o = gw.create(trigger ? "Volume" : "Wall");
        o.setLayer(layer);
        o.transform().setPosition(centre);
        auto& c = o.addComponent<engine::BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return o;
    }
    void pressC() { pressKey(gw, engine::Key::C); }
    // The bike moving along its heading at `mps` metres a second (speed measure to match).
    void cruise(float mps) {
        body->setVelocity(bike->transform().forward() * mps);
        control->speed = mps * game::BikeControl::kSpeedFactor;
    }
    engine::Vec3 eye() const { return lens->transform().position(); }
    engine::Vec3 bikeAt() const { return bike->transform().position(); }

    testing_support::GameWorld gw;
    engine::GameObject* bike = nullptr;
    engine::RigidBody* body = nullptr;
    game::BikeControl* control = nullptr;
    engine::GameObject* rig = nullptr;
    engine::GameObject* pivot = nullptr;
    engine::GameObject* lens = nullptr;
    engine::Camera* lensCamera = nullptr;
    game::BikeCameraFallow* camera = nullptr;
};

}  // namespace camera_test
