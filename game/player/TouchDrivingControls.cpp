/*
 * Connects on-screen buttons to the input hub through stored callbacks. Start wraps each action so
 * that the component and the hub are looked up when the button fires, not when it is bound. Held
 * controls register a press and a release action, one-shot controls a press only, and steering is
 * worked out from the state of both direction buttons.
 */
#include "game/player/TouchDrivingControls.h"

#include <functional>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/player/GameControl.h"

namespace game {

namespace {

// Runs `act` on the hub, if the controls and a hub still exist when the button fires.
std::function<void()> onHub(engine::Ref<TouchDrivingControls> self, std::function<void(GameControl&)> act) {
    return [self, act = std::move(act)] {
        if (!self || !self->isActiveAndEnabled()) return;
        GameControl* hub = GameControl::manager.get();
        if (hub == nullptr) {
            engine::Log::once("TouchDrivingControls.noHub",
                              "TouchDrivingControls: no GameControl in the scene; the press is ignored");
            return;
        }
        act(*hub);
    };
}

void bindButton(const engine::Ref<engine::Button>& button, std::function<void()> press,
          std::function<void()> release = {}) {
    engine::Button* b = button.get();
    if (b == nullptr) return;
    b->addPressHandler(std::move(press));
    if (release) b->addReleaseHandler(std::move(release));
}

}  // namespace

void TouchDrivingControls::start() {
    const engine::Ref<TouchDrivingControls> self(this);
    // Capturing by reference is fine only because this lambda is used up within start. The
    // handlers that outlive it hold their own copies of `set` and `self`.
    auto command = [&](const engine::Ref<engine::Button>& button, std::function<void(GameControl&, bool)> set) {
        bindButton(button, onHub(self, [set](GameControl& g) { set(g, true); }),
             onHub(self, [set](GameControl& g) { set(g, false); }));
    };
    command(accelerate, [](GameControl& g, bool held) { g.VehicleAccelForward(held ? 1.0f : 0.0f); });
    command(brakeReverse, [](GameControl& g, bool held) { g.VehicleAccelBack(held ? -1.0f : 0.0f); });
    command(handBrake, [](GameControl& g, bool held) { g.VehicleHandBrake(held); });
    command(boost, [](GameControl& g, bool held) { g.VehicleShift(held); });
    // Ignores the pressed flag and reads both buttons again, so letting go of left while right is
    // still held steers 1, not 0.
    auto steering = [self](GameControl&, bool) { self->steer(); };
    command(left, steering);
    command(right, steering);
    bindButton(getIn, onHub(self, [](GameControl& g) { g.GetInVehicle(); }));
    bindButton(getOut, onHub(self, [](GameControl& g) { g.GetOutVehicle(); }));
    bindButton(jump, onHub(self, [](GameControl& g) { g.Jumping(); }));
}

void TouchDrivingControls::steer() {
    const bool l = left && left->held(), r = right && right->held();
    // Needs no hub check of its own, because onHub has already made one. Right alone gives 1 - 0 =
    // 1, left alone 0 - 1 = -1, both 1 - 1 = 0.
    GameControl::manager->VehicleSteer((r ? 1.0f : 0.0f) - (l ? 1.0f : 0.0f));
}

}  // namespace game
