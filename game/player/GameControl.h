#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/player/ControlMode.h"

namespace game {

// The scene's single input hub: the control mode, and the driving commands that the
// on-screen controls set through the handlers below. A blackboard: it computes nothing
// from the commands, it only locks the get-in and get-out requests for 3 seconds after
// each accepted one.
//
// The commands are class-wide (one copy for every instance); the last handler call wins.
// Readers reach the instance through `manager`, which is required: reading it while no
// hub exists aborts the reader's step.
class GameControl : public engine::Component {
public:
    static constexpr float kLockSeconds = 3.0f;

    static inline engine::Required<GameControl> manager;
    static inline float accelFwd = 0;     // forward throttle, 0..1
    static inline float accelBack = 0;    // reverse pedal, negative while held
    static inline float steerAmount = 0;  // -1 (left) .. 1 (right), as "Horizontal"
    static inline bool shift = false;     // boost held
    static inline bool brake = false;     // hand brake held
    static inline bool driving = false;   // the player's standing request to be in a vehicle
    static inline bool jump = false;      // one-shot jump request, cleared by the on-foot reader

    ControlMode controlMode = ControlMode::simple;
    engine::Ref<engine::GameObject> getInVehicle;  // the on-screen get-in control
    float lockTimer = 0;                           // s until a get-in/out request may act again

    void VehicleAccelForward(float v) { accelFwd = v; }
    void VehicleAccelBack(float v) { accelBack = v; }
    void VehicleSteer(float v) { steerAmount = v; }
    void VehicleHandBrake(bool b) { brake = b; }
    void VehicleShift(bool b) { shift = b; }
    void Jumping() { jump = true; }
    void GetInVehicle();
    void GetOutVehicle();
    void CameraSwitch() {}

    // Puts every class-wide command back to its default (a new game, or a test).
    static void resetCommands();

    void awake() override;
    void update() override;
    void onDestroy() override;
};

}  // namespace game
