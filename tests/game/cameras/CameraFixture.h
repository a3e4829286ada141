#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "game/player/GameControl.h"
#include "tests/fixtures/GameWorld.h"

namespace camera_test {

inline constexpr int kWallLayer = 9;
inline constexpr uint32_t kWallMask = 1u << kWallLayer;

// The headless scene with physics, the input hub, a followed target at the origin and a
// camera object to put the component under test on.
class CameraFixture {
public:
    CameraFixture() {
        game::GameControl::resetCommands();
        hub = &gw.create("GameControl").addComponent<game::GameControl>();
        target = &gw.create("Target");
        eye = &gw.create("Camera");
    }
    ~CameraFixture() { game::GameControl::resetCommands(); }

    // A static box on the wall layer.
    engine::GameObject& wall(const engine::Vec3& centre, const engine::Vec3& size) {
        engine::GameObject& o = gw.create("Wall");
        o.setLayer(kWallLayer);
        o.transform().setPosition(centre);
        o.addComponent<engine::BoxCollider>().setSize(size);
        return o;
    }
    void pressC() {
        gw.input().postKey(engine::Key::C, true);
        gw.step();
        gw.input().postKey(engine::Key::C, false);
        gw.step();
    }

    testing_support::GameWorld gw;
    game::GameControl* hub = nullptr;
    engine::GameObject* target = nullptr;
    engine::GameObject* eye = nullptr;
};

}  // namespace camera_test
