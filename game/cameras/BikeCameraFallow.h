#pragma once

#include "engine/core/Component.h"
#include "engine/core/Events.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/cameras/CameraMode.h"

namespace engine {
class Camera;
class GameObject;
class RigidBody;
struct Collision;
}  // namespace engine

namespace game {

class BikeControl;
class Tarn_CinematicCamera;
class Tarn_FixedCamera;

// The player-vehicle camera of a motorbike set by the designers (not by vehicle entry,
// which drives the chase camera): three views, TPS behind the bike, FIXED from the
// roadside rig and CINEMATIC from the travelling rig, stepped with C (or ChangeCamera)
// through those that are enabled and whose rig the scene has.
//
// Scene layout: this component on the rig object, `pivot` a child of it carrying the
// impact kick, and the camera below the pivot carrying the sideways tilt offset. In TPS
// the rig stands free; in FIXED it hangs on the fixed rig, in CINEMATIC on the
// cinematic rig's pivot.
//
// Runs every frame (view keys, speed, field of view) and after every frame (placement).
// Without a bike, or a bike without rigid body, it retries taking one every frame and
// places nothing, silently. A missing `pivot` or camera, or a view set directly to a rig
// the scene lacks, stops that step (logged once by the engine); the next one tries again.
// Main thread only.
class BikeCameraFallow : public engine::Component {
public:
    static constexpr float kAutoChangeSeconds = 10;  // s between automatic view changes
    static constexpr float kFullSpeedFOV = 150;      // smoothed speed of TPSMaximumFOV
    static constexpr float kImpactThreshold = 5;     // strength below which a hit is ignored

    bool isRendering = true;  // the camera object is shown
    engine::Ref<BikeControl> playerCar;                // the followed bike
    engine::Ref<engine::RigidBody> targetBody;         // its body, taken by AcquireTarget
    float smoothedSpeed = 0;                           // the bike's speed, eased per frame
    engine::Vec3 localVelocity{0};                     // m/s, the bike's velocity in its own axes
    engine::Required<engine::Camera> thisCam;          // found at creation
    engine::Required<engine::Transform> pivot;         // carries the impact kick
    CameraMode cameraMode = CameraMode::TPS;
    CameraMode lastCameraMode = CameraMode::TPS;       // as the last after-frame step saw it
    bool useOrbitInTPSCameraMode = false;              // drags orbit the TPS view
    bool useFixedCameraMode = false;                   // FIXED takes part in the view cycle
    bool useCinematicCameraMode = false;               // CINEMATIC takes part in the view cycle
    bool useOcclusion = true;                          // TPS pull-in and the rigs' hidden tests
    uint32_t occlusionLayerMask = 0xffffffffu;         // layers seen by the TPS pull-in
    bool useAutoChangeCamera = false;                  // the view cycle advances every 10 s
    float autoChangeTimer = 0;                         // s counted toward the automatic change
    engine::Vec3 trackPoint{0};                        // TPS placement point
    float TPSDistance = 6;                             // m behind the bike
    float TPSHeight = 2;                               // m above the bike
    float TPSRotationDamping = 5;                      // 1/s, ease of the view rotation
    float TPSTiltMaximum = 15;                         // degrees, limit of the roll
    float TPSTiltMultiplier = 2;                       // gain of the tilt
    float tiltAngle = 0;                               // degrees, from the sideways velocity
    float TPSYawAngle = 0;                             // degrees, base roll of the TPS view
    float TPSPitchAngle = 7;                           // degrees of extra downward pitch at rest
    float desiredFieldOfView = 60;                     // degrees the camera eases to
    float TPSMinimumFOV = 50;                          // degrees at rest
    float TPSMaximumFOV = 70;                          // degrees at smoothed speed 150 and above
    int cycleIndex = 0;                                // 0, 1 or 2 in the view cycle
    engine::Ref<Tarn_FixedCamera> fixedCamera;         // found by type
    engine::Ref<Tarn_CinematicCamera> cinematicCamera; // found by type
    engine::Vec3 impactOffset{0};                      // m, impact offset of the pivot
    engine::Quat impactTilt{1, 0, 0, 0};               // impact rotation of the pivot
    float impactWobble = 0;                            // 0..10, drives the field-of-view swing
    float orbitX = 0;                                  // degrees of orbit yaw
    float orbitY = 0;                                  // degrees of orbit pitch
    float minOrbitY = -20;
    float maxOrbitY = 80;
    float orbitXSpeed = 7.5f;                          // degrees per 50 px of drag
    float orbitYSpeed = 5;
    float orbitResetTimer = 0;                         // s toward the orbit's spring-back
    engine::Quat currentRotation{1, 0, 0, 0};          // eased TPS view rotation
    engine::Quat wantedRotation{1, 0, 0, 0};           // TPS view rotation aimed at

    // Follows the BikeControl on `vehicle` (none: follows nothing).
    void SetTarget(engine::GameObject* vehicle);
    // Detaches the rig where it stands and follows nothing.
    void RemoveTarget();
    // The next enabled view of the cycle TPS -> FIXED -> CINEMATIC whose rig exists; the
    // re-rig follows in the next after-frame step.
    void ChangeCamera();
    // Any view, unchecked; the cycle position stays.
    void ChangeCamera(int mode);
    void ToggleCamera(bool state) { isRendering = state; }
    // Orbit drag: `event.delta` in screen pixels. Works in every view; takes effect in TPS
    // with the orbit enabled.
    void OnDrag(const engine::DragEventData& event);
    // The impact kick of a collision of the bike (TPS only). A record without contacts
    // is ignored.
    void Collision(const engine::Collision& collision);

    // The speed factor of the TPS view: 1 at rest, 0.75 from 100 km/h on.
    float speedFactor() const;

    void awake() override;
    void update() override;
    void lateUpdate() override;

private:
    void AcquireTarget();
    void ResetForMode();
    void StepFixed();
    void StepCinematic();
    void PlaceThirdPerson();
    void StepOrbit();
    void PullInFrontOfOccluder(const engine::Vec3& from);
    bool IsTargetHidden(const engine::Vec3& from) const;
};

}  // namespace game
