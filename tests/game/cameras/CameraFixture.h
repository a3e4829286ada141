#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "game/player/GameControl.h"
#include "tests/fixtures/GameWorld.h"

namespace camera_test {

// One press and release of `key`, a frame each.
inline void pressKey(testing_support::GameWorld& gw, engine::Key key) {
    gw.input().postKey(key, true);
    gw.step();
    gw.input().postKey(key, false);
    gw.step();
}

// Pointer `id` pressed at `from`, moved to `to` and released there, a frame each.
inline void dragPointer(testing_support::GameWorld& gw, int id, engine::Vec2 from, engine::Vec2 to) {
    gw.input().postPointer(id, from, true);
    gw.step();
    gw.input().postPointerMove(id, to);
    gw.step();
    gw.input().postPointer(id, to, false);
    gw.step();
}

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
    void pressC() { pressKey(gw, engine::Key::C); }

    testing_support::GameWorld gw;
    game::GameControl* hub = nullptr;
    engine::GameObject* target = nullptr;
    engine::GameObject* eye = nullptr;
};

}  // namespace camera_test
