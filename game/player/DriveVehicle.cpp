/*
 * Takes the player into, through and out of a car or motorbike with two state machines stepped
 * once per frame. A trigger contact together with a request picks the vehicle and stores its
 * points; from then on `update` runs the matching sequence, in which the time of the current clip
 * decides when the player glides, a door turns or the next stage starts. While seated, camera and
 * control belong to the vehicle and the ride record grows. The way out gives the camera, physics
 * and controls back. The animator states added here must match the status numbers that the
 * sequences write.
 */
#include "game/player/DriveVehicle.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "content/animation/HumanoidClips.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/companion/GirlDoorHandler.h"
#include "game/companion/GirlSitBikeHandler.h"
#include "game/player/BikeComponents.h"
#include "game/player/CarComponents.h"
#include "game/player/DriveBikeIK.h"
#include "game/player/GameControl.h"
#include "game/player/OnFootAnimator.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

namespace {

// Animator parameters and states of the car sequence.
constexpr const char* kCarStatus = "CarStatus";
constexpr const char* kDriveCar = "DriveCar";
constexpr const char* kDriveCarState = "Drive Car";
constexpr const char* kBikeStatus = "BikeStatus";
constexpr const char* kDriveBike = "DriveBike";
constexpr const char* kDriveBikeState = "Drive Bike";

// Marks on the animation time.
constexpr float kDone = 1;
// The marks are fractions of the clip now playing, not seconds: in a 2 s clip, 0.6 is reached
// after 1.2 s.
constexpr float kOpenDoorFrom = 0.6f;     // the door swings open on the way in
constexpr float kSlideInFrom = 0.3f;      // the slide onto the seat
constexpr float kRollDoorFrom = 0.5f;     // the door swings shut on the way in
constexpr float kGetOutGlideFrom = 0.3f;  // the slide out to the handle trigger
constexpr float kGetOutDoorFrom = 0.1f;   // the door opens on the way out
constexpr float kCloseDoorFrom = 0.2f;    // the door swings shut on the way out
constexpr float kOutAt = 0.5f;            // the player is out after the door closes
constexpr float kBailOutAt = 0.3f;        // a bailing player is out
constexpr float kBikeSlideFrom = 0.4f;    // the bike's mount and dismount slides
constexpr float kBikeOutAt = 0.8f;

// These numbers are written to the float parameters, and the transitions test the halves between
// them, such as 1.5 and 2.5. Renumbering or inserting a value means moving those thresholds as
// well.
enum CarStatusValue : int { kOpening = 1, kGettingIn = 2, kRolling = 3, kSitting = 4, kGettingOut = 5, kClosing = 6, kBailing = 7 };
enum BikeStatusValue : int { kMounting = 1, kRiding = 2, kDismounting = 3 };

Quat doorClosed() { return math::identity(); }
Quat doorOpen() { return math::euler(0, DriveVehicle::kDoorOpenYaw, 0); }

}  // namespace

// ------------------------------------------------------------------- set-up

void DriveVehicle::addCarStates(engine::AnimatorController& c) {
    using engine::AnimatorConditionMode;
    const content::HumanoidClips& clips = content::HumanoidClips::get();
    c.addFloat(kCarStatus);
    c.addBool(kDriveCar);
    // Cuts, not cross-fades: each stage reads the normalized time of its own clip from the
    // first frame after the "CarStatus" change.
    struct Stage {
        const char* from;
        const char* to;
        float above;  // "CarStatus" above this leads on
    };
    c.addState(kDriveCarState, clips.openCarDoor);
    c.addState("Slide Into Seat", clips.slideIntoSeat);
    c.addState("Pull Door Shut", clips.pullDoorShut);
    c.addState("Sit Drive Car", clips.sitDriveCar);
    c.addState("Get Out Car", clips.getOutCar);
    c.addState("Close Car Door", clips.closeCarDoor);
    c.addState("Bail Out", clips.bailOut);
    // Each status value passes one threshold further along the chain. Writing 2 exceeds 1.5 and
    // leaves the first state, but the next transition needs more than 2.5, so the animator waits
    // in "Slide Into Seat" until 3 is written.
    for (const Stage& s : {Stage{kDriveCarState, "Slide Into Seat", 1.5f}, Stage{"Slide Into Seat", "Pull Door Shut", 2.5f},
                           Stage{"Pull Door Shut", "Sit Drive Car", 3.5f}, Stage{"Sit Drive Car", "Get Out Car", 4.5f},
                           Stage{"Get Out Car", "Bail Out", 6.5f}})
        c.addTransition(s.from, s.to).when(kCarStatus, AnimatorConditionMode::Greater, s.above).duration(0);
    // A car that slows to 10 or less during a bail-out is left the ordinary way.
    for (const char* from : {"Get Out Car", "Bail Out"})
        c.addTransition(from, "Close Car Door")
            .when(kCarStatus, AnimatorConditionMode::Greater, 5.5f)
            .when(kCarStatus, AnimatorConditionMode::Less, 6.5f)
            .duration(0);
    // Back on foot once the last clip has played out.
    for (const char* from : {"Close Car Door", "Bail Out"})
        c.addTransition(from, "Grounded").when(kDriveCar, AnimatorConditionMode::IfNot).exitTime(1).duration(0.2f);
}

// Follows the car's scheme with three stages: 2 leads from mounting to riding and 3 from riding to
// dismounting. The return to "Grounded" needs both the cleared bool and the end of the clip, so
// clearing the bool early does not cut the dismount short.
void DriveVehicle::addBikeStates(engine::AnimatorController& c) {
    using engine::AnimatorConditionMode;
    const content::HumanoidClips& clips = content::HumanoidClips::get();
    c.addFloat(kBikeStatus);
    c.addBool(kDriveBike);
    c.addState(kDriveBikeState, clips.getOnBike);
    c.addState("Ride Bike", clips.rideBike);
    c.addState("Get Off Bike", clips.getOffBike);
    c.addTransition(kDriveBikeState, "Ride Bike").when(kBikeStatus, AnimatorConditionMode::Greater, 1.5f).duration(0);
    c.addTransition("Ride Bike", "Get Off Bike").when(kBikeStatus, AnimatorConditionMode::Greater, 2.5f).duration(0);
    c.addTransition("Get Off Bike", "Grounded").when(kDriveBike, AnimatorConditionMode::IfNot).exitTime(1).duration(0.2f);
}

std::shared_ptr<const engine::AnimatorController> DriveVehicle::playerAnimatorController() {
    // Built on the first call only; later calls return the same object, so every animator that
    // uses it shares one set of states and transitions.
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        // The on-foot controller is the base because the car and bike transitions lead back to
        // "Grounded", a state that neither of the two functions below adds.
        std::shared_ptr<engine::AnimatorController> c = OnFootAnimator::build();
        addCarStates(*c);
        addBikeStates(*c);
        return c;
    }();
    return controller;
}

DriveVehicle& DriveVehicle::fit(engine::GameObject& player) {
    if (auto* animator = player.getComponent<engine::Animator>()) animator->setController(playerAnimatorController());
    auto& drive = player.addComponent<DriveVehicle>();
    CharacterComponents& c = drive.characterComponents;
    // Looked up now rather than in `start`, so these five components must already be on the player
    // when `fit` is called; one added later is not picked up.
    c.myRigidbody = player.getComponent<engine::RigidBody>();
    c.myCollider = player.getComponent<engine::Collider>();
    c.myNavMeshObstacle = player.getComponent<engine::NavMeshObstacle>();
    c.myThirdPersonCharacter = player.getComponent<ThirdPersonCharacter>();
    c.myThirdPersonUserControl = player.getComponent<ThirdPersonUserControl>();
    return drive;
}

void DriveVehicle::install(engine::World& world) {
    engine::World* w = &world;
    // The scene is fetched at report time, not captured, so the field follows the world to another
    // scene. The world itself is captured by pointer and must still exist when the report is made.
    world.addReportField("vehicle", [w] { return report(w->scene()); });
    // Null means that the scene has no DriveVehicle, while 0 means that there is one but nothing
    // has been driven yet.
    world.addReportField("distanceDriven", [w]() -> nlohmann::json {
        const auto* drive = w->scene().findObjectOfType<DriveVehicle>(true);
        return drive != nullptr ? nlohmann::json(drive->distanceDriven()) : nlohmann::json(nullptr);
    });
}

nlohmann::json DriveVehicle::report(const engine::Scene& scene) {
    const auto* drive = scene.findObjectOfType<DriveVehicle>(true);
    if (drive == nullptr) return nullptr;
    nlohmann::json rides = nlohmann::json::array();
    for (const Ride& r : drive->rides_)
        rides.push_back({{"vehicle", r.vehicle},
                         {"seatedAt", r.seatedAt},
                         {"leftAt", r.leftAt},
                         {"distance", r.distance},
                         {"topSpeed", r.topSpeed},
                         {"bailedOut", r.bailedOut}});
    nlohmann::json current = nullptr;
    // `vehicleAI` still points at the last vehicle after the player has left it, so the name
    // counts only while `inVehicle()` holds.
    if (const AIVehicle* vehicle = drive->vehicleAI.get(); vehicle != nullptr && drive->inVehicle())
        current = vehicle->gameObject().name();
    return {{"current", current},
            {"onFoot", !drive->inVehicle()},
            {"carState", int(drive->carState)},
            {"bikeState", int(drive->bikeState)},
            {"rides", rides}};
}

float DriveVehicle::distanceDriven() const {
    float sum = 0;
    // The ride in progress is included, because `Seated` adds to its distance in every frame.
    for (const Ride& r : rides_) sum += r.distance;
    return sum;
}

void DriveVehicle::start() {
    characterAnimator = gameObject().getComponent<engine::Animator>();
    riderIK = gameObject().getComponent<DriveBikeIK>();
}

// `on` means on foot. When off, the body is kinematic and the collider disabled, so physics
// neither drags the player off the seat nor pushes the player against the vehicle, and the user
// control cannot steer during the sequence.
void DriveVehicle::ComponentsStatus(bool on) {
    characterComponents.myThirdPersonUserControl->setEnabled(on);
    characterComponents.myThirdPersonCharacter->setEnabled(on);
    characterComponents.myNavMeshObstacle->setEnabled(on);
    characterComponents.myRigidbody->setKinematic(!on);
    characterComponents.myCollider->setEnabled(on);
}

// ------------------------------------------------------------------- choice

void DriveVehicle::onTriggerStay(engine::Collider& other) {
    if (!other.gameObject().compareTag("HandleTrigger")) return;
    GameControl& hub = *GameControl::manager;
    // Shown before the request is tested, so that the on-screen control is there to be pressed;
    // choosing a vehicle below hides it again.
    if (engine::GameObject* control = hub.getInVehicle.get()) control->setActive(true);
    // The key counts for as long as it is held. Touch uses one flag in both directions: true asks
    // to get in here, and false asks to get out in `ExitRequest`.
    const bool request = (hub.controlMode == ControlMode::simple && input().getKey(engine::Key::F)) ||
                         (hub.controlMode == ControlMode::touch && GameControl::driving);
    if (!request) return;

    // The vehicle is the nearest ancestor with an entry record: the city keeps its parked
    // vehicles under a group object, so the scene root is not the vehicle.
    if (auto* car = other.gameObject().getComponentInParent<CarComponents>()) {
        engine::GameObject& root = car->gameObject();
        // Everything the sequence needs is stored now, because its later stages run from `update`,
        // where there is no trigger contact to start from.
        carComponents = car;
        vehicleAI = root.getComponent<AIVehicle>();
        carController = root.getComponent<VehicleControl>();
        carDoor = car->door.get();
        handlePoint = car->handleTrigger.get();
        seatPoint = car->sitPoint.get();
        carSelected = true;
        bikeSelected = false;
        if (engine::GameObject* control = hub.getInVehicle.get()) control->setActive(false);
    }
    // Not an `else`: if a trigger had both records above it, the bike would win, because its flags
    // and points are written last.
    if (auto* bike = other.gameObject().getComponentInParent<BikeComponents>()) {
        bikeComponents = bike;
        vehicleAI = bike->gameObject().getComponent<AIVehicle>();
        handlePoint = bike->handleTrigger.get();
        seatPoint = bike->sitPoint.get();
        carSelected = false;
        bikeSelected = true;
        if (engine::GameObject* control = hub.getInVehicle.get()) control->setActive(false);
    }
}

void DriveVehicle::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().compareTag("HandleTrigger")) return;
    // Leaving the trigger only hides the control. A vehicle already chosen stays chosen, and its
    // sequence carries on.
    if (engine::GameObject* control = GameControl::manager->getInVehicle.get()) control->setActive(false);
}

void DriveVehicle::update() {
    // The flags stay set from the choice until the player is released. With neither set the player
    // is on foot and nothing runs here.
    if (carSelected)
        CarSequence();
    else if (bikeSelected)
        BikeSequence();
}

// ------------------------------------------------------------------- shared steps

float DriveVehicle::AnimationTime() const { return characterAnimator->normalizedTime(0); }

// Moves and turns the player towards the point by one frame's step and returns true when both
// arrive in this frame. The point is read anew on each call, so a moving vehicle is followed.
bool DriveVehicle::GlideTo(const engine::Transform& point) {
    engine::Transform& me = transform();
    const float dt = time().deltaTime();
    const Vec3 from = me.position(), to = point.position();
    const float step = kGlideSpeed * dt;
    // Decided from the distance before the move: with 0.05 m left and a step of 0.1 m,
    // `moveTowards` stops exactly on the point, so this counts as landed without comparing
    // positions afterwards.
    const bool landed = glm::distance(from, to) <= step;
    me.setPosition(math::moveTowards(from, to, step));
    const Quat facing = me.rotation(), goal = point.rotation();
    const float turn = kGlideTurnSpeed * dt;
    const bool turned = math::angle(facing, goal) <= turn;
    me.setRotation(math::rotateTowards(facing, goal, turn));
    return landed && turned;
}

bool DriveVehicle::ArrivedAt(const engine::Transform& point) const {
    const engine::Transform& me = transform();
    const Vec3 d = me.position() - point.position();
    // Squared distance saves a square root. The dot product of two unit quaternions is the cosine
    // of half the angle between them, so 10 degrees apart gives about 0.996, and a limit nearer to
    // 1 is stricter.
    return glm::dot(d, d) < kArrivedSquaredDistance && glm::dot(me.rotation(), point.rotation()) > kArrivedDot;
}

void DriveVehicle::DoorTurn(engine::Transform& door, const Quat& target, float degreesPerSecond) {
    // Works on the local rotation, so the door keeps its place on a moving car. One call turns it
    // by a single frame's share, for example 1.8 degrees at 90 degrees per second and 0.02 s, and
    // never past the target.
    door.setLocalRotation(math::rotateTowards(door.localRotation(), target, degreesPerSecond * time().deltaTime()));
}

// Runs in every seated frame, so values set directly on the chase camera are overwritten in the
// next one. To change how a vehicle is framed, change the setting in its entry record.
void DriveVehicle::SeatHandOver(const CameraViewSetting& setting) {
    AIContoller& manager = *AIContoller::manager;
    manager.playerCamera->setEnabled(false);
    VehicleCamera& chase = *manager.vehicleCamera;
    chase.cameraSwitchView = setting.cameraViews;
    chase.distance = setting.distance;
    chase.height = setting.height;
    chase.Angle = setting.Angle;
    chase.target = &vehicleAI->transform();
    chase.setEnabled(true);
    vehicleAI->vehicleStatus = VehicleStatus::Player;
}

bool DriveVehicle::ExitRequest() const {
    const GameControl& hub = *GameControl::manager;
    // This tests a level, not a press, so a key still held from getting in also counts; the seated
    // stages therefore wait for their clip before they ask.
    return (hub.controlMode == ControlMode::simple && input().getKey(engine::Key::F)) ||
           (hub.controlMode == ControlMode::touch && !GameControl::driving);
}

void DriveVehicle::CameraBack() {
    AIContoller& manager = *AIContoller::manager;
    // Undoes only the camera half of `SeatHandOver`. The vehicle's status has already been changed
    // by the step that accepted the exit. Repeated calls set the same two switches again.
    manager.playerCamera->setEnabled(true);
    manager.vehicleCamera->setEnabled(false);
}

void DriveVehicle::Chosen() {
    // Parented to the seat with the world pose kept, the player does not jump but is carried along
    // if the vehicle moves during the approach.
    transform().setParent(&*seatPoint, true);
    ComponentsStatus(false);
}

void DriveVehicle::Seated() {
    engine::Transform& root = vehicleAI->transform();
    // A negative `leftAt` marks a ride still open. Only when the last ride is closed, or there is
    // none, does a new one start, and its first distance step is 0 because the last position is
    // set to the current one.
    if (rides_.empty() || rides_.back().leftAt >= 0) {
        Ride ride;
        ride.vehicle = root.gameObject().name();
        ride.seatedAt = time().timeSinceLevelLoad();
        rides_.push_back(ride);
        lastVehiclePosition_ = root.position();
    }
    Ride& ride = rides_.back();
    const Vec3 at = root.position();
    // Sums the path, not the displacement: driving 3 m forward and 3 m back adds 6 m.
    ride.distance += glm::distance(at, lastVehiclePosition_);
    ride.topSpeed = std::max(ride.topSpeed, vehicleAI->vehicleSpeed);
    lastVehiclePosition_ = at;
}

void DriveVehicle::LeaveCar() {
    engine::Transform& me = transform();
    engine::Transform& car = vehicleAI->transform();
    carSelected = false;
    // The order matters: detach, move clear of the body, and only then switch physics back on. A
    // live collider inside the car would make the solver push the two apart.
    me.setParent(nullptr, true);
    // Released at the seat, the player would stand inside the car's body.
    if (OverlapsVehicle(car)) me.setPosition(handlePoint->position());
    ComponentsStatus(true);
    PlayDoorSound(false);
    // Only the heading is kept, so a player leaving a tilted car stands upright: (12, 140, 5)
    // becomes (0, 140, 0).
    me.setEulerAngles(Vec3(0, me.eulerAngles().y, 0));
    carState = CarEntryState::Idle;
    // Closes the open ride, which makes the next `Seated` call start a new one. A ride already
    // closed keeps its time.
    if (!rides_.empty() && rides_.back().leftAt < 0) rides_.back().leftAt = time().timeSinceLevelLoad();
}

// Tells whether the player's capsule touches a solid collider of the given vehicle. Triggers are
// ignored, since the car's own handle trigger would otherwise count as bodywork. The shape is read
// from the collider's settings, so this works while it is disabled.
bool DriveVehicle::OverlapsVehicle(const engine::Transform& vehicleRoot) const {
    const engine::Transform& me = transform();
    // Used when the collider is not a capsule: with the centre 0.9 m up, 0.6 to each cap centre
    // and 0.3 of radius cover 0 to 1.8 m above the player's origin.
    float radius = 0.3f, half = 0.6f;
    Vec3 centre = me.position() + Vec3(0, 0.9f, 0), axis = me.up();
    if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(characterComponents.myCollider.get())) {
        radius = capsule->radius();
        // Distance from the middle to a cap centre: height 1.8 and radius 0.3 give 0.6. A capsule
        // no taller than its own diameter gives 0, and the three spheres coincide.
        half = std::max(0.0f, capsule->height() * 0.5f - radius);
        centre = me.transformPoint(capsule->center());
        const int d = int(capsule->direction());
        axis = d == 0 ? me.right() : d == 1 ? me.up() : me.forward();
    }
    // The capsule as three spheres: both cap centres and the middle.
    for (float along : {-half, 0.0f, half})
        for (engine::Collider* c : engine::Physics::overlapSphere(*this, centre + axis * along, radius, ~0u,
                                                                   engine::QueryTriggers::Ignore))
            if (c->transform().isChildOf(vehicleRoot)) return true;
    // Touching a wall or another vehicle does not count; only colliders below `vehicleRoot` do.
    return false;
}

void DriveVehicle::PlayDoorSound(bool open) {
    // For the car sequence only: choosing a bike does not set `carController`.
    VehicleControl& car = *carController;
    (open ? car.carSounds.openDoor : car.carSounds.closeDoor)->play();
}

engine::Transform& DriveVehicle::ChosenCarDoor() {
    // Climbs from the handle point to the car's record. `onTriggerStay` stores the handle point
    // and `carDoor` from the same record, so both lead to the same door.
    return *engine::Required<CarComponents>(handlePoint->gameObject().getComponentInParent<CarComponents>())->door;
}

// ------------------------------------------------------------------- car

void DriveVehicle::CarSequence() {
    engine::Animator& animator = *characterAnimator;
    CarComponents& record = *carComponents;
    engine::Transform& me = transform();
    // Read once, before the stage acts. Stages that hand on to another clip also rewind the time
    // to 0; otherwise the next frame could still read the finished clip's 1 and skip a stage.
    const float t = AnimationTime();
    switch (carState) {
        case CarEntryState::Idle: {
            Chosen();
            const bool landed = GlideTo(*handlePoint);
            // A near arrival is enough as well, because the point belongs to the vehicle and can
            // move on between frames, so an exact landing may not come.
            if (landed || ArrivedAt(*handlePoint)) {
                animator.forceStateNormalizedTime(0);
                animator.setFloat(kCarStatus, kOpening);
                animator.setBool(kDriveCar, true);
                // Entered directly, since `addCarStates` adds no transition into this first state.
                // The later stages are reached through the status value.
                animator.play(kDriveCarState, 0);
                PlayDoorSound(true);
                carState = CarEntryState::OpenDoor;
            }
            break;
        }
        case CarEntryState::OpenDoor:
            if (t >= kDone) {
                animator.setFloat(kCarStatus, kGettingIn);
                animator.forceStateNormalizedTime(0);
                carState = CarEntryState::inCar;
            } else if (t > kOpenDoorFrom) {
                // The door has only the last 0.4 of the clip to swing open, because the stage ends
                // with the clip and not with the door. A shorter clip or a lower speed could leave
                // it partly open.
                DoorTurn(*carDoor, doorOpen(), kDoorOpenInSpeed);
            }
            break;
        case CarEntryState::inCar:
            // Makes the car's entry record throw its non-player driver out in its own `update`,
            // while the player's slide waits until 0.3 of the clip. Writing it again in later
            // frames changes nothing, as the record throws only once.
            record.driving = false;
            if (t >= kDone) {
                animator.setFloat(kCarStatus, kRolling);
                animator.forceStateNormalizedTime(0);
                carState = CarEntryState::RollDoor;
            } else if (t > kSlideInFrom) {
                // The result is not needed: the stage ends with the clip, whether or not the glide
                // has arrived.
                GlideTo(*seatPoint);
            } else {
                // The player is a child of the seat, so turning the local rotation to identity
                // lines the player up with the seat before the slide.
                me.setLocalRotation(math::rotateTowards(me.localRotation(), math::identity(),
                                                        kStraightenSpeed * time().deltaTime()));
            }
            break;
        case CarEntryState::RollDoor:
            if (t >= kDone) {
                animator.setFloat(kCarStatus, kSitting);
                animator.forceStateNormalizedTime(0);
                PlayDoorSound(false);
                carState = CarEntryState::Sit;
            } else if (t > kRollDoorFrom) {
                DoorTurn(*carDoor, doorClosed(), kDoorSpeed);
            }
            break;
        case CarEntryState::Sit:
            SeatHandOver(record.cameraViewSetting);
            Seated();
            // The sitting clip has to play through once first, so a key held since boarding cannot
            // end the ride at once.
            if (t >= kDone && ExitRequest()) {
                animator.setFloat(kCarStatus, kGettingOut);
                animator.forceStateNormalizedTime(0);
                // Must come after `SeatHandOver`, which writes `Player` in every seated frame. The
                // stage changes below, so the value is not overwritten in the next frame.
                vehicleAI->vehicleStatus = VehicleStatus::EmptyOn;
                PlayDoorSound(true);
                companionLeaveCalled_ = false;
                carState = CarEntryState::OutCar;
            }
            break;
        case CarEntryState::OutCar:
            // Once per exit: each call starts the companion's whole way out.
            if (GirlDoorHandler* companion = record._girldoorhandler.get(); companion != nullptr && !companionLeaveCalled_) {
                companion->OutGirlDoor();
                companionLeaveCalled_ = true;
            }
            // The speed is tested anew in every frame, so a car that slows down in time takes the
            // ordinary branches below. A bailing player does not glide out; `LeaveCar` moves the
            // player only if still inside the body.
            if (carController->speed > kBailOutSpeed) {
                DoorTurn(*carDoor, doorOpen(), kDoorSpeed);
                animator.setFloat(kCarStatus, kBailing);
                if (t > kBailOutAt) {
                    CameraBack();
                    if (!rides_.empty()) rides_.back().bailedOut = true;
                    // Fetched before `LeaveCar`, so the door reference is in hand when the
                    // sequence ends.
                    engine::Transform& door = ChosenCarDoor();
                    LeaveCar();
                    DoorTurn(door, doorClosed(), kDoorSpeed);
                    // Allows the return to "Grounded", but that transition also waits for the end
                    // of the clip, so the bail-out plays on after the player has been released.
                    animator.setBool(kDriveCar, false);
                }
            } else if (t >= kDone) {
                animator.setFloat(kCarStatus, kClosing);
                animator.forceStateNormalizedTime(0);
                carState = CarEntryState::CloseDoor;
            } else if (t > kGetOutGlideFrom) {
                GlideTo(*handlePoint);
            } else if (t > kGetOutDoorFrom) {
                // The marks are tested from the latest down, so the door turns only between 0.1
                // and 0.3 of the clip; after that the glide takes over.
                DoorTurn(*carDoor, doorOpen(), kDoorSpeed);
            }
            break;
        case CarEntryState::CloseDoor:
            CameraBack();
            if (t > kOutAt) {
                LeaveCar();
            } else if (t > kCloseDoorFrom) {
                DoorTurn(ChosenCarDoor(), doorClosed(), kDoorSpeed);
                // Has to be cleared before 0.5, because `LeaveCar` then ends the sequence and no
                // later stage would do it. The animator still finishes the clip before going back
                // to "Grounded".
                animator.setBool(kDriveCar, false);
            }
            break;
    }
}

// ------------------------------------------------------------------- motorbike

void DriveVehicle::BikeSequence() {
    // Works like the car sequence with fewer stages: there is no door to wait for, and speed is
    // not tested on the way off.
    engine::Animator& animator = *characterAnimator;
    BikeComponents& record = *bikeComponents;
    engine::Transform& me = transform();
    const float t = AnimationTime();
    switch (bikeState) {
        case BikeMountState::Idle: {
            Chosen();
            const bool landed = GlideTo(*handlePoint);
            if (landed || ArrivedAt(*handlePoint)) {
                animator.forceStateNormalizedTime(0);
                animator.setFloat(kBikeStatus, kMounting);
                animator.setBool(kDriveBike, true);
                animator.play(kDriveBikeState, 0);
                bikeState = BikeMountState::GettingOn;
            }
            break;
        }
        case BikeMountState::GettingOn:
            // The bike's record answers by letting its non-player rider fall, before the player
            // slides over at 0.4 of the clip.
            record.driving = false;
            if (t >= kDone) {
                animator.setFloat(kBikeStatus, kRiding);
                animator.forceStateNormalizedTime(0);
                bikeState = BikeMountState::Sit;
            } else if (t > kBikeSlideFrom) {
                GlideTo(*seatPoint);
            }
            break;
        case BikeMountState::Sit: {
            DriveBikeIK& ik = *riderIK;
            ik.IsSitting = true;
            // Copied from the current bike in every seated frame, because the one DriveBikeIK on
            // the player serves whichever bike is being ridden.
            ik.IKPoints.leftHand = record.leftHand.get();
            ik.IKPoints.rightHand = record.rightHand.get();
            ik.IKPoints.leftFoot = record.leftFoot.get();
            ik.IKPoints.rightFoot = record.rightFoot.get();
            SeatHandOver(record.cameraViewSetting);
            Seated();
            if (t >= kDone && ExitRequest()) {
                animator.setFloat(kBikeStatus, kDismounting);
                animator.forceStateNormalizedTime(0);
                vehicleAI->vehicleStatus = VehicleStatus::EmptyOn;
                companionLeaveCalled_ = false;
                bikeState = BikeMountState::GettingOff;
            }
            break;
        }
        case BikeMountState::GettingOff:
            if (GirlSitBikeHandler* companion = record._GirlSitBikeHandler.get(); companion != nullptr && !companionLeaveCalled_) {
                companion->OutGirlBike();
                companionLeaveCalled_ = true;
            }
            // Released from the first dismounting frame, so the clip can move the hands and feet
            // instead of having them held to the bike.
            riderIK->IsSitting = false;
            CameraBack();
            if (t > kBikeOutAt) {
                bikeSelected = false;
                // Ends the ride much like `LeaveCar`, but with no overlap test: the player is
                // released where the glide between 0.4 and 0.8 of the clip has led.
                me.setParent(nullptr, true);
                ComponentsStatus(true);
                me.setEulerAngles(Vec3(0, me.eulerAngles().y, 0));
                // Back to the first stage, so the next bike begins with the approach again.
                bikeState = BikeMountState::Idle;
                if (!rides_.empty() && rides_.back().leftAt < 0) rides_.back().leftAt = time().timeSinceLevelLoad();
            } else if (t > kBikeSlideFrom) {
                GlideTo(*handlePoint);
                // Cleared during the glide, because after 0.8 the sequence no longer runs. The
                // clip still plays to its end before "Grounded" takes over.
                animator.setBool(kDriveBike, false);
            }
            break;
    }
}

}  // namespace game
