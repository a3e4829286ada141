/*
 * Follows a motorbike with one camera in three views, splitting the work between two per-frame
 * steps. update eases speed, velocity and field of view; lateUpdate then places the view for
 * cameraMode from those values and calls ResetForMode when the mode differs from lastCameraMode.
 * Choosing a view therefore only writes cameraMode, and the re-rig follows in lateUpdate. OnDrag
 * and Collision likewise store orbit and impact values, which the third-person step turns into a
 * pose.
 */
#include "game/cameras/BikeCameraFallow.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "game/cameras/CameraAim.h"
#include "game/cameras/Tarn_CinematicCamera.h"
#include "game/cameras/Tarn_FixedCamera.h"
#include "game/vehicles/BikeControl.h"

namespace game {

using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr float kEase = 5;              // 1/s: speed, wobble and field-of-view easing
constexpr float kTiltEase = 3;          // 1/s: the camera's sideways tilt offset
constexpr float kPivotEase = 10;        // 1/s: the pivot following the impact kick
constexpr float kRigSpeedToKmh = 3.6f;  // km/h per m/s
constexpr float kSlowdownSpeed = 100;   // km/h from which the view is closest
constexpr float kSlowdownShare = 0.25f; // how much closer, lower and flatter it then is
constexpr float kTiltVelocity = 50;     // m/s of sideways velocity that gives the full tilt
constexpr float kWobbleSwing = 5;       // degrees of field of view swung by the impact wobble
constexpr float kCinematicFOV = 30;
constexpr float kFixedFOV = 60;
constexpr float kDragScale = 0.02f;     // orbit per pixel of drag and unit of speed
constexpr float kOrbitResetSpeed = 10;  // smoothed speed above which a sideways orbit springs back
constexpr float kOrbitResetSeconds = 2;
constexpr float kOrbitResetYaw = 1;     // degrees of yaw offset below which it stays
constexpr float kOcclusionNudge = 0.2f; // m in front of what hides the bike
constexpr float kEasingStart = 1;       // s of game clock before the view rotation eases
constexpr float kReverseSpeed = 2;      // speed above which reversing clears the orbit

template <class T>
T& rig(const engine::Ref<T>& ref, const char* what) {
    T* p = ref.get();
    if (p == nullptr) throw engine::MissingReference(what);
    return *p;
}
}  // namespace

void BikeCameraFallow::awake() {
    engine::QualitySettings::setAntiAliasing(0);
    engine::QualitySettings::setVSyncCount(0);
    engine::QualitySettings::setTargetFrameRate(60);
    thisCam = gameObject().getComponentInChildren<engine::Camera>(true);
}

void BikeCameraFallow::SetTarget(engine::GameObject* vehicle) {
    playerCar = vehicle != nullptr ? vehicle->getComponent<BikeControl>() : nullptr;
    AcquireTarget();
}

// The rig is detached with its world pose kept, so it no longer moves with a parent; cameraMode
// stays as it was for the next target.
void BikeCameraFallow::RemoveTarget() {
    transform().setParent(nullptr, true);
    playerCar = nullptr;
    targetBody = nullptr;
}

// Also called by update each frame while the bike or its body is missing, so a body added later is
// picked up without another SetTarget.
void BikeCameraFallow::AcquireTarget() {
    BikeControl* bike = playerCar.get();
    if (bike == nullptr) return;
    targetBody = bike->gameObject().getComponent<engine::RigidBody>();
    fixedCamera = scene().findObjectOfType<Tarn_FixedCamera>();
    cinematicCamera = scene().findObjectOfType<Tarn_CinematicCamera>();
    ResetForMode();
}

void BikeCameraFallow::ResetForMode() {
    engine::Camera& cam = *thisCam;
    engine::Transform& kick = *pivot;
    // Tracking is switched off first and back on only in the FIXED case, so leaving that view by
    // any route stops it.
    if (Tarn_FixedCamera* f = fixedCamera.get()) f->canTrackNow = false;
    tiltAngle = 0;
    impactOffset = Vec3(0);
    impactTilt = math::identity();
    cam.transform().setLocalPositionAndRotation(Vec3(0), math::identity());
    kick.setLocalPositionAndRotation(impactOffset, impactTilt);
    orbitX = 0;
    orbitY = 0;
    cam.setOrthographic(false);
    engine::Transform& self = transform();
    switch (cameraMode) {
        case CameraMode::CINEMATIC: {
            Tarn_CinematicCamera& c = rig(cinematicCamera, "cinematicCamera (no Tarn_CinematicCamera in the scene)");
            self.setParent(&*c.pivot, false);
            // A zero local pose puts the view exactly on the rig's pivot, whatever offset the
            // third-person view left behind.
            self.setLocalPositionAndRotation(Vec3(0), math::identity());
            desiredFieldOfView = kCinematicFOV;
            break;
        }
        case CameraMode::FIXED: {
            Tarn_FixedCamera& f = rig(fixedCamera, "fixedCamera (no Tarn_FixedCamera in the scene)");
            self.setParent(&f.transform(), false);
            self.setLocalPositionAndRotation(Vec3(0), math::identity());
            desiredFieldOfView = kFixedFOV;
            f.canTrackNow = true;
            break;
        }
        case CameraMode::TPS:
            // lateUpdate has already placed the third-person view when it gets here, so the world
            // pose must survive the detaching.
            self.setParent(nullptr, true);
            desiredFieldOfView = TPSMaximumFOV;
            break;
    }
}

void BikeCameraFallow::ChangeCamera() {
    // Ends within three turns because index 0 is accepted unconditionally. From 0 with only
    // CINEMATIC available, 1 is skipped and 2 taken; with neither rig view available it runs 1, 2,
    // 0 and stays in TPS.
    for (;;) {
        cycleIndex = cycleIndex + 1 >= 3 ? 0 : cycleIndex + 1;
        if (cycleIndex == 1 && useFixedCameraMode && fixedCamera) {
            cameraMode = CameraMode::FIXED;
            return;
        }
        if (cycleIndex == 2 && useCinematicCameraMode && cinematicCamera) {
            cameraMode = CameraMode::CINEMATIC;
            return;
        }
        if (cycleIndex == 0) {
            cameraMode = CameraMode::TPS;
            return;
        }
    }
}

void BikeCameraFallow::ChangeCamera(int mode) { cameraMode = CameraMode(mode); }

void BikeCameraFallow::update() {
    if (input().getKeyDown(engine::Key::C)) ChangeCamera();
    engine::Camera& cam = *thisCam;
    engine::GameObject& shown = cam.gameObject();
    // Only the camera's object is switched off, not this component, so setting isRendering again
    // brings it back. The easing below pauses meanwhile, while lateUpdate goes on placing the rig.
    if (!isRendering) {
        if (shown.activeInHierarchy()) shown.setActive(false);
        return;
    }
    if (!shown.activeInHierarchy()) shown.setActive(true);
    BikeControl* bike = playerCar.get();
    engine::RigidBody* body = targetBody.get();
    if (bike == nullptr || body == nullptr) {
        AcquireTarget();
        return;
    }
    const float dt = time().deltaTime();
    // The clamp makes a frame of 0.2 s or longer land on the target instead of overshooting it; at
    // 60 frames a second the share is 5/60, about 0.083.
    smoothedSpeed += (bike->speed - smoothedSpeed) * math::clamp01(dt * kEase);
    localVelocity = bike->transform().inverseTransformDirection(body->velocity());
    // The sideways part feeds the lens offset, which is eased from its own last value, so a single
    // non-finite velocity would stay in it for good.
    if (!math::isFinite(localVelocity)) localVelocity = Vec3(0);
    // From its peak of 10 the wobble runs down in about 2 s.
    if (impactWobble > 0) impactWobble -= dt * kEase;
    const float fov = cam.fieldOfView();
    cam.setFieldOfView(fov + (desiredFieldOfView - fov) * math::clamp01(dt * kEase));
}

// The bike's pose is checked before any step, because the eased rotation would carry a non-finite
// value into later frames.
void BikeCameraFallow::lateUpdate() {
    const BikeControl* bike = playerCar.get();
    if (bike == nullptr || !targetBody || !bike->gameObject().activeSelf() || !CameraAim::followable(bike->transform()))
        return;
    switch (cameraMode) {
        case CameraMode::CINEMATIC: StepCinematic(); break;
        case CameraMode::FIXED: StepFixed(); break;
        case CameraMode::TPS:
            PlaceThirdPerson();
            if (useOrbitInTPSCameraMode) StepOrbit();
            break;
    }
    // Compared after the step, so that StepCinematic's own switch to TPS is re-rigged in the same
    // frame. lastCameraMode is stored only after the reset, so a step that throws is tried again.
    if (cameraMode != lastCameraMode) ResetForMode();
    lastCameraMode = cameraMode;
    autoChangeTimer += time().deltaTime();
    // The change comes after lastCameraMode is stored, so its re-rig happens in the next step. The
    // count also runs while the option is off.
    if (autoChangeTimer > kAutoChangeSeconds && useAutoChangeCamera) {
        autoChangeTimer = 0;
        ChangeCamera();
    }
}

void BikeCameraFallow::StepFixed() {
    Tarn_FixedCamera& f = rig(fixedCamera, "fixedCamera (no Tarn_FixedCamera in the scene)");
    // Freed from its parent with the world pose kept, so the rig does not ride along with an
    // object it was placed under.
    if (f.transform().parent() != nullptr) f.transform().setParent(nullptr, true);
    if (useOcclusion && IsTargetHidden(playerCar->transform().position())) f.ChangePosition();
}

void BikeCameraFallow::StepCinematic() {
    Tarn_CinematicCamera& c = rig(cinematicCamera, "cinematicCamera (no Tarn_CinematicCamera in the scene)");
    if (c.transform().parent() != nullptr) c.transform().setParent(nullptr, true);
    // Read every step, so the rig can zoom while it runs; the value set by ResetForMode lasts only
    // until the next step.
    desiredFieldOfView = c.targetFOV;
    if (useOcclusion && IsTargetHidden(playerCar->transform().position())) cameraMode = CameraMode::TPS;
}

bool BikeCameraFallow::IsTargetHidden(const Vec3& from) const {
    const int ignored = engine::Layers::nameToLayer("Default");
    // A missing layer gives a negative index, which must not be shifted by; all layers are then
    // tested. Index 0 clears bit 0 of the mask.
    const uint32_t mask = ignored >= 0 ? engine::Layers::kAll & ~(1u << uint32_t(ignored)) : engine::Layers::kAll;
    const auto hit = engine::Physics::linecast(*this, from, transform().position(), mask);
    return hit && CameraAim::hides(*hit, playerCar->transform());
}

// At 10 m/s, 36 km/h, the factor is 1 - 0.25 x 0.36 = 0.91. Without a body it is 1.
float BikeCameraFallow::speedFactor() const {
    const engine::RigidBody* body = targetBody.get();
    const float kmh = body != nullptr ? glm::length(body->velocity()) * kRigSpeedToKmh : 0.0f;
    return 1 - kSlowdownShare * std::min(kmh / kSlowdownSpeed, 1.0f);
}

// The order matters: the eased rotation gives the position, the position gives the heading toward
// the bike, and the occlusion test needs the final position.
void BikeCameraFallow::PlaceThirdPerson() {
    const BikeControl& bike = *playerCar;
    const engine::Transform& vehicle = bike.transform();
    engine::Camera& cam = *thisCam;
    engine::Transform& kick = *pivot;
    engine::Transform& self = transform();
    const float dt = time().deltaTime();
    const float f = speedFactor();

    if (bike.Backward && bike.speed > kReverseSpeed) orbitX = orbitY = 0;
    const float yaw = useOrbitInTPSCameraMode ? orbitX : 0.0f;
    const float pitch = useOrbitInTPSCameraMode ? orbitY : 0.0f;
    // Multiplying on the right turns about the bike's own axes: yaw about its up axis, then pitch
    // about the right axis already turned by that yaw.
    wantedRotation = vehicle.rotation() * math::angleAxis(yaw, math::kUp) * math::angleAxis(pitch, math::kRight);
    if (input().getKey(engine::Key::B)) wantedRotation = wantedRotation * math::angleAxis(180, math::kUp);
    // During the first second the view snaps to its goal, so it does not swing in from the initial
    // identity rotation.
    if (time().time() > kEasingStart)
        currentRotation = math::slerp(currentRotation, wantedRotation, CameraAim::easeShare(TPSRotationDamping, dt));
    else
        currentRotation = wantedRotation;

    // With the default gain of 2 and maximum of 15, 25 m/s sideways gives 30 x 1 x 0.5 = 15
    // degrees, against the sign of the velocity. Below 1 m/s both factors shrink, so small slides
    // hardly tilt. The full value can reach 30; only the roll below is clamped to 15.
    tiltAngle = TPSTiltMultiplier * TPSTiltMaximum * math::clamp(-localVelocity.x, -1, 1) *
                std::min(std::abs(localVelocity.x) / kTiltVelocity, 1.0f);
    const Vec3 at = vehicle.position();
    // The offset backward follows the eased view, but the height is along world up, so a leaning
    // bike does not lower the camera.
    trackPoint = at - (currentRotation * math::kForward) * (TPSDistance * f) + math::kUp * (TPSHeight * f);
    self.setPosition(trackPoint);
    engine::Transform& lens = cam.transform();
    lens.setLocalPosition(math::lerp(lens.localPosition(), Vec3(tiltAngle / 10, 0, 0), math::clamp01(dt * kTiltEase)));
    CameraAim::lookAt(self, at);
    // Only the heading of lookAt is kept. Pitch comes from the eased rotation plus 7 degrees at
    // rest, 5.25 at full slowdown.
    const float heading = self.eulerAngles().y;
    self.setEulerAngles(Vec3(math::eulerAngles(currentRotation).x + TPSPitchAngle * f, heading,
                             TPSYawAngle - math::clamp(tiltAngle, -TPSTiltMaximum, TPSTiltMaximum)));

    // The kick is eased twice: its goals fade at 5 per second while the pivot chases them at 10,
    // so a hit swells and then settles instead of jumping.
    impactOffset = math::lerp(impactOffset, Vec3(0), math::clamp01(time().unscaledDeltaTime() * kEase));
    if (dt != 0) impactTilt = math::lerp(impactTilt, math::identity(), dt * kEase);
    kick.setLocalPosition(math::lerp(kick.localPosition(), impactOffset, math::clamp01(dt * kPivotEase)));
    kick.setLocalRotation(math::lerp(kick.localRotation(), impactTilt, dt * kPivotEase));

    // Once the wobble has run down its cosine is near 1 and adds about 5 degrees: smoothed speed
    // 75 gives 50 + 10 + 5 = 65.
    desiredFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) * std::min(std::abs(smoothedSpeed) / kFullSpeedFOV, 1.0f) +
                         kWobbleSwing * std::cos(impactWobble);
    if (useOcclusion) PullInFrontOfOccluder(at);
}

// Moves the rig along the surface normal off the hit point, so the view does not sit in the wall;
// the rotation is left as computed.
void BikeCameraFallow::PullInFrontOfOccluder(const Vec3& from) {
    engine::Transform& self = transform();
    const auto hit = engine::Physics::linecast(*this, from, self.position(), occlusionLayerMask);
    if (hit && CameraAim::hides(*hit, playerCar->transform())) self.setPosition(hit->point + hit->normal * kOcclusionNudge);
}

// A 50 pixel drag gives 50 x 7.5 x 0.02 = 7.5 degrees of yaw. Limits are applied in StepOrbit, and
// each drag restarts the spring-back count.
void BikeCameraFallow::OnDrag(const engine::DragEventData& event) {
    orbitX += event.delta.x * orbitXSpeed * kDragScale;
    orbitY -= event.delta.y * orbitYSpeed * kDragScale;
    orbitResetTimer = 0;
}

void BikeCameraFallow::StepOrbit() {
    orbitY = math::clamp(orbitY, minOrbitY, maxOrbitY);
    // Slowing down pauses the count without clearing it, and an orbit in pitch alone does not
    // start it.
    if (smoothedSpeed > kOrbitResetSpeed && std::abs(orbitX) > kOrbitResetYaw) orbitResetTimer += time().deltaTime();
    if (smoothedSpeed > kOrbitResetSpeed && orbitResetTimer >= kOrbitResetSeconds) {
        orbitX = orbitY = 0;
        orbitResetTimer = 0;
    }
}

void BikeCameraFallow::Collision(const engine::Collision& collision) {
    if (!isActiveAndEnabled() || !isRendering || cameraMode != CameraMode::TPS || collision.contacts.empty()) return;
    const engine::Transform& self = transform();
    const Vec3 r = collision.relativeVelocity;
    const Vec3 n = collision.contacts.front().normal;
    // Fades hits whose normal lies along the camera's up axis: a flat landing under a level camera
    // gives 0, a vertical wall gives 1.
    const float k = 1 - std::abs(glm::dot(self.up(), n));
    const Vec3 v = r * k;
    const float length = glm::length(v);
    const Vec3 w = length > 0.00001f ? v / length : Vec3(0);
    const float strength = length * std::abs(glm::dot(n, w));
    // Written as a negation so that a strength that is not a number is rejected too.
    if (!(strength >= kImpactThreshold)) return;
    const Vec3 s = self.inverseTransformDirection(v) / 30.0f;
    // Offsets of successive hits add up, while the tilt is replaced. A square 20 m/s wall hit
    // under a level camera gives s a length of 0.67, so the offset grows by 3.3 m.
    impactOffset += s * -5.0f;
    impactTilt = math::euler(-10 * s.z, -10 * s.y, -10 * s.x);
    // Holds until the next third-person placement writes its own goal.
    desiredFieldOfView = thisCam->fieldOfView() - std::min(glm::length(r), 15.0f);
    impactWobble = std::min(strength * 50, 10.0f);
}

}  // namespace game
