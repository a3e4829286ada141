#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class AnimatorController;
class Collider;
class GameObject;
class NavMeshObstacle;
class RigidBody;
class Scene;
class Transform;
class World;
}  // namespace engine

namespace game {

class AIVehicle;
class BikeComponents;
class CarComponents;
class DriveBikeIK;
class ThirdPersonCharacter;
class ThirdPersonUserControl;
class VehicleControl;
struct CameraViewSetting;

// Steps of the car's way in and out.
enum class CarEntryState : int { Idle = 0, OpenDoor = 1, inCar = 2, RollDoor = 3, Sit = 4, OutCar = 5, CloseDoor = 6 };
// Steps of the motorbike's mount and dismount.
enum class BikeMountState : int { Idle = 0, GettingOn = 1, Sit = 2, GettingOff = 3 };

// Moves the player between walking and driving; it sits on the player's root object
// ("PlayerController") beside the animator, the on-foot motor and input, DriveBikeIK, a
// rigid body, a collider and a navigation obstacle.
//
// Standing in a vehicle's trigger tagged "HandleTrigger" shows the get-in control; a
// request (F held in `simple` mode, GameControl::driving in `touch` mode) chooses that
// vehicle. From the next frame on, one step of the chosen vehicle's sequence runs per
// frame, timed by the normalized time of the animator's current state: the player glides
// to the handle trigger, opens the door, slides onto the seat and closes the door; while
// seated the chase camera follows the car and the car's `vehicleStatus` is `Player` every
// frame; an exit request reverses it, and above speed 10 the player bails out. From the
// first approach frame to the leaving step the player is a child of the vehicle's seat,
// with its on-foot components, collider and obstacle off and its body kinematic.
//
// A choice cannot be cancelled: if the animator never reaches a mark, the sequence waits.
// Missing required references (the records below, GameControl::manager,
// AIContoller::manager and its cameras) abort the step with one logged line; the next
// frame tries again. Main thread only.
class DriveVehicle : public engine::Component {
public:
    static constexpr float kGlideSpeed = 3;          // m/s toward a handle trigger or seat
    static constexpr float kGlideTurnSpeed = 250;    // deg/s while gliding
    static constexpr float kStraightenSpeed = 500;   // deg/s, straightening on the seat
    static constexpr float kDoorOpenInSpeed = 300;   // deg/s, the door opening on the way in
    static constexpr float kDoorSpeed = 250;         // deg/s, every other door turn
    static constexpr float kDoorOpenYaw = 45;        // degrees, the driver's door open
    static constexpr float kBailOutSpeed = 10;       // car speed above which the player bails out
    // Arrival: positions within 1e-5 m and orientations within 0.16 degrees.
    static constexpr float kArrivedSquaredDistance = 9.9999994e-11f;
    static constexpr float kArrivedDot = 0.999999f;

    // The player's own components that entry switches off and on again.
    struct CharacterComponents {
        engine::Required<engine::RigidBody> myRigidbody;
        engine::Required<engine::Collider> myCollider;
        engine::Required<engine::NavMeshObstacle> myNavMeshObstacle;
        engine::Required<ThirdPersonCharacter> myThirdPersonCharacter;
        engine::Required<ThirdPersonUserControl> myThirdPersonUserControl;
    };

    // One stay in a vehicle, for the run report.
    struct Ride {
        std::string vehicle;    // the vehicle root's name
        double seatedAt = -1;   // level time (s) of the first seated frame; -1 before
        double leftAt = -1;     // level time (s) of the leaving step; -1 while aboard
        float distance = 0;     // m the vehicle travelled while the player sat in it
        float topSpeed = 0;     // highest vehicle speed while seated (speed measure)
        bool bailedOut = false;
    };

    CharacterComponents characterComponents;

    // Run-time state, written only by this component.
    CarEntryState carState = CarEntryState::Idle;
    BikeMountState bikeState = BikeMountState::Idle;
    bool carSelected = false;
    bool bikeSelected = false;
    engine::Required<engine::Animator> characterAnimator;  // taken at start
    engine::Required<CarComponents> carComponents;
    engine::Required<BikeComponents> bikeComponents;
    engine::Required<AIVehicle> vehicleAI;
    engine::Required<VehicleControl> carController;
    engine::Required<engine::Transform> handlePoint;
    engine::Required<engine::Transform> carDoor;
    engine::Required<engine::Transform> seatPoint;
    engine::Required<DriveBikeIK> riderIK;  // taken at start

    // Switches the player's on-foot motor, input, obstacle and collider on (and the body
    // dynamic) or off (and the body kinematic).
    void ComponentsStatus(bool on);

    // The stays so far, oldest first, and the metres driven in all of them.
    const std::vector<Ride>& rides() const { return rides_; }
    float distanceDriven() const;
    // Whether the player sits in (or is getting into or out of) a vehicle.
    bool inVehicle() const { return carSelected || bikeSelected; }

    // The player's animator controller: the on-foot states with the car's and bike's on top.
    static std::shared_ptr<const engine::AnimatorController> playerAnimatorController();
    // Adds "CarStatus", "DriveCar" and the car states ("Drive Car" first) to a controller
    // that already has the on-foot state "Grounded", where the way out ends.
    static void addCarStates(engine::AnimatorController& controller);
    // Adds "BikeStatus", "DriveBike" and the motorbike states ("Drive Bike" first), likewise.
    static void addBikeStates(engine::AnimatorController& controller);
    // Adds DriveVehicle to the player's figure, fills its CharacterComponents from the
    // figure's own components and gives its animator playerAnimatorController(). Call
    // while the player is being built, after its on-foot components are added.
    static DriveVehicle& fit(engine::GameObject& player);
    // Adds the run-report fields "vehicle" and "distanceDriven" (see report). Call once
    // at start-up.
    static void install(engine::World& world);
    // The player's vehicle now (null on foot), the sequence's step and the rides so far;
    // null when the scene has no DriveVehicle.
    static nlohmann::json report(const engine::Scene& scene);

    void start() override;
    void update() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    void CarSequence();
    void BikeSequence();

    // Shared steps of the sequences. GlideTo returns whether this step landed on the
    // point, which counts as arrived even where float rounding at city coordinates keeps
    // the positions a hair apart.
    bool GlideTo(const engine::Transform& point);
    bool ArrivedAt(const engine::Transform& point) const;
    void DoorTurn(engine::Transform& door, const engine::Quat& target, float degreesPerSecond);
    void SeatHandOver(const CameraViewSetting& setting);
    bool ExitRequest() const;
    void CameraBack();
    // The leaving step of the car: the player stands where it is, upright.
    void LeaveCar();
    bool OverlapsVehicle(const engine::Transform& vehicleRoot) const;
    float AnimationTime() const;
    void PlayDoorSound(bool open);
    engine::Transform& ChosenCarDoor();
    // The approach: the player rides on the seat with its own components off.
    void Chosen();
    // Keeps the ride's record while seated.
    void Seated();

    std::vector<Ride> rides_;
    engine::Vec3 lastVehiclePosition_{0};
    bool companionLeaveCalled_ = false;  // OutGirlDoor made in this exit
};

}  // namespace game
