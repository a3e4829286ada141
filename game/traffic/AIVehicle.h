#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/traffic/VehicleStatus.h"
#include "game/traffic/WayMove.h"

namespace engine {
class AudioSource;
class GameObject;
struct RaycastHit;
class Transform;
}  // namespace engine

namespace game {

class JunctionClaim;
class Node;
class WaysControl;

// The traffic driver of a car or motorbike, on its root beside the vehicle's controller.
//
// Its occupancy and command record is shared with the controller and with vehicle entry:
// entry writes `vehicleStatus`, the driver writes `AIAccel`, `AISteer` and `AIBrake`, the
// controller reads them every physics step and publishes its speed and gear state here.
// The driver never touches the wheels or the body: it drives the real car through those
// three commands, as the player does through the input hub.
//
// While `AIActive` it runs every frame: it casts six ray probes from `raycastPoint` (which
// must sit in front of and outside the vehicle's body, so that no probe starts inside its
// own colliders), brakes near the player, reacts to a blockage (horn, wait, brake, back up,
// drive on once clear), follows its path from way point to way point, draws an exit at
// every junction object it reaches, stops at a way point whose light is not green and
// steers toward the next way point plus its lane offset.
//
// The spawner sets `currentNode`, `wayMove`, `myStatue` and `nextNode`; the vehicle's
// template sets `vehicleStatus` `AI` and the designer values. A missing `raycastPoint` or
// player reference stops the frame step where it is needed (logged by the engine); a
// missing `nextNode` after the route step leaves the steering target as it was.
//
// On top of that, habits of town drivers. At a junction that keeps a JunctionClaim
// the driver asks for the junction from the lane's last way point and, while another car
// has it, waits there as at a red light (`trafficStop`, so that the cars behind queue);
// it gives the junction back once it reaches the way point after it. In a junction where
// both ways of a two-way road go at once (a green light), a car turning left across the
// oncoming lanes waits, before it turns, for an oncoming vehicle that does not turn left
// itself (`yielding`, `trafficStop`, as for a claim). And it slows for
// the turn ahead: from the lane's last way point it keeps below the speed of the
// sharpest exit the junction offers, and in the junction below that of the exit drawn
// (kTurnSpeed for a right angle), by letting the throttle go; on a tight turn (right, or
// left from a one-way street) it turns only when the exit lane is near (kTurnIn), so that
// it does not cut the corner. It queues behind
// a car that queues as behind one at the light, without swerving round it, and a queue is
// no blockage to it (no horn, no backing out of it); it follows a slower vehicle ahead in its
// lane, braking in time, and stands behind one that stands (kFollowGap, kFollowPatience);
// it brakes from speed with every wheel,
// and backs off whatever holds it when it cannot move on, backing up at walking pace at
// most. A vehicle that a side probe sees clear of its path (parked at the kerb, or in the
// next lane) slows it but does not make it swerve onto the pavement.
// Main thread only.
class AIVehicle : public engine::Component {
public:
    // The probes: origin offset along the probe origin's x axis, and the direction's
    // sideways and forward factors (scaled by rayCastAngle and rayCastLentgh). The rear
    // probe's forward factor is -rayCastBackLentgh.
    struct Probe {
        float originX, sideways, forward;
    };
    static constexpr int kProbeCount = 6;
    static constexpr float kPlayerBrakeDistance = 5;  // m from the probe origin to the player
    static constexpr float kMaxSteerAngle = 65;       // degrees, the steering target's clamp
    static constexpr float kReverseTime = 3;          // s of braking before backing up
    static constexpr float kClearTime = 1;            // s without hits that end a blockage
    // Speeds through a junction, in the controller's speed measure: straight on (under
    // kStraightAngle degrees) none; a right-angle turn kTurnSpeed; sharper turns slower,
    // down to kTightTurnSpeed for turning back.
    static constexpr float kStraightAngle = 20;
    static constexpr float kTurnSpeed = 10;
    static constexpr float kTightTurnSpeed = 7;
    // In a junction a car on a tight turn (right, or left from a one-way street) keeps to
    // the lane it arrived by, looking kLaneLookAhead m down it, until its exit lane's centre
    // line is at most kTurnIn m ahead (into a far lane: until it is kTurnEarly m before the
    // junction object); only then does it turn for the exit: it swings round the corner
    // instead of cutting it, and does not run wide past a far exit lane.
    static constexpr float kTurnIn = 2.5f;
    static constexpr float kTurnEarly = 1.5f;
    static constexpr float kLaneLookAhead = 8;
    // A turn is to one side when the arriving heading's share along the leaving heading's
    // side is at least kSideTurn.
    static constexpr float kSideTurn = 0.3f;
    // On green, a car in a junction that turns left across the lanes of a two-way road waits
    // before it turns for a vehicle that comes down them, moving, within kOncomingLook m
    // ahead: it looks with a sphere kOncomingRadius m round, kOncomingSide m to the left of
    // its probe origin (unless that vehicle turns left across them itself).
    static constexpr float kOncomingLook = 30;
    static constexpr float kOncomingRadius = 2;
    static constexpr float kOncomingSide = 4.5f;
    // A car on the throttle that stays below kStuckSpeed for kStuckTime s with no probe
    // hit backs off for kBackOffTime s, steering mirrored.
    static constexpr float kStuckSpeed = 1;
    static constexpr float kStuckTime = 3;
    static constexpr float kBackOffTime = 2;
    // A side probe's hit on another vehicle more than kPathHalfWidth m to the side of the
    // probe origin's axis (the front probes start 1 m to either side, at the car's corners)
    // lies clear of the car's path, when that vehicle stands (slower than kStandingStill
    // m/s) or heads along the car's heading or against it (the cosine of the angle between
    // them above kAlongPath).
    static constexpr float kPathHalfWidth = 1.2f;
    // The probes' avoidance steers a car no further toward a side where the ground
    // kKerbAhead m ahead of the probe origin and kKerbSide m to that side (beyond the car's
    // corner) is not street: it swerves round nothing onto the pavement. The ground is
    // looked for up to kKerbDrop m below the probe origin.
    static constexpr float kKerbAhead = 2;
    static constexpr float kKerbSide = 1.2f;
    static constexpr float kKerbDrop = 1.5f;
    static constexpr const char* kStreetTag = "street";
    static constexpr float kStandingStill = 1;
    static constexpr float kAlongPath = 0.9f;
    // While the car turns in a junction, a parked car (`EmptyOff`) along the exit street (the
    // cosine of the angle between their headings above kAlongPath) with its centre more than
    // kExitLaneHalfWidth m (half a lane) to the side of the line the car takes down the exit
    // (the exit's way points, shifted by its lane offset), past the junction object (on the
    // parking strip at the corner), lies clear of where the turn takes the car.
    static constexpr float kExitLaneHalfWidth = 1.75f;
    // Backing up, a car lets the throttle go above this speed (the controller's measure,
    // about 7 km/h).
    static constexpr float kBackUpSpeed = 5;
    // Above this speed a braking car brakes every wheel (negative throttle) instead of
    // the back ones alone.
    static constexpr float kFootBrakeSpeed = 8;
    // A car follows a vehicle that a front probe sees ahead in its path, heading its way (the
    // cosine of the angle between them above kFollowHeading), and slower than it along its
    // heading (a parked car too): it brakes once the gap is within kFollowGap m plus the
    // distance it needs to come down to that vehicle's speed at kFollowDecel m/s², and lets
    // the throttle go kFollowCoast m before that. It neither swerves round the vehicle nor
    // sounds the horn at it: it keeps its lane behind it, and stands kFollowGap m behind one
    // that stands. Only after standing behind it for kFollowPatience s does it take it for a
    // blockage.
    static constexpr float kFollowHeading = 0.5f;
    static constexpr float kFollowGap = 2;
    static constexpr float kFollowDecel = 5;
    static constexpr float kFollowCoast = 2;
    static constexpr float kFollowPatience = 15;
    static constexpr float kSpeedMeasure = 2.7f;  // the controllers' speed measure per m/s
    // A way point the probe origin has passed (it lies behind it) less than kPassedBeside m
    // away counts as reached, as one closer than nextNodeDistance does.
    static constexpr float kPassedBeside = 6;

    // The speed a car takes a turn at from a lane heading `arriving` into one heading
    // `leaving` (either length); unlimited (infinity) for straight on.
    static float turnSpeed(const engine::Vec3& arriving, const engine::Vec3& leaving);

    VehicleStatus vehicleStatus = VehicleStatus::Player;  // read at start
    float forwardSpeed = 1;       // cruising throttle level; the throttle command is this / 50
    float steerSpeed = 1;         // steering smoothing: smooth step of steerSpeed / 3 per frame
    float nextNodeDistance = 10;  // m: a way point is reached closer than this to the probe origin (kPassedBeside)
    float rayCastLentgh = 1;      // length scale of the probes
    float rayCastBackLentgh = 1;  // length factor of the rear probe
    float rayCastAngle = 1;       // sideways scale of the angled probes
    bool drawGozmos = true;       // the probes in the marker view
    engine::Required<engine::Transform> raycastPoint;  // probe origin and distance point
    uint32_t layerMask = 0;       // layers the probes hit
    bool trafficStop = false;     // this frame's route step found a light that stops the vehicle
    bool AIActive = true;         // the driver runs only while this is true
    engine::Ref<engine::GameObject> currentNode;  // way point or junction object reached last
    engine::Ref<engine::GameObject> lastNode;     // way point handled last; at a junction, the arriving one
    engine::Ref<engine::GameObject> nextNode;     // way point or junction object driven to
    WayMove wayMove = WayMove::Center;
    std::string myStatue;         // "NextPoint" or "PreviousPoint": the side of travel
    float AIAccel = 0;            // throttle, positive forward
    float AISteer = 0;            // steering, positive right
    bool AIBrake = false;
    bool oneWay = false;          // the lane offset is drawn across the whole width
    float widthDistance = 0;      // m: lane offset, positive to the right
    float minWidthDistance = 0;   // m: lower bound of a two-way offset
    float maxWidthDistance = 0;   // m: upper bound of the offset range; the width of the last draw
    float vehicleSpeed = 0;       // the controller's speed (velocity length x 2.7)
    engine::Ref<engine::AudioSource> horn;  // the controller's horn sound, when it has one
    // Mirror of the controller's gearbox while the player drives.
    bool automaticGear = false;
    bool neutralGear = false;
    int currentGear = 0;
    float motorRPM = 0;
    float powerShift = 0;

    // The six probes, in casting order: left front, centre, right front, left wide, rear,
    // right wide.
    std::array<Probe, kProbeCount> probes() const;

    // Draws a new lane offset from the way point's width when the range changed (or after
    // an exit draw): across [-w, w] on a one-way lane, else in [3, w clamped to 3..20].
    // Nothing for a missing way point.
    void widthDistanceRefrash(const Node* node);

    // Read-only views of the driver's own state, for its tests and tools.
    float avoidSteerAngle() const { return avoidSteer; }
    float throttle() const { return throttleLevel; }
    float steerTarget() const { return targetSteerAngle; }
    float hornWait() const { return hornWaitTimer; }
    float reverseTime() const { return reverseTimer; }
    float clearTime() const { return clearTimer; }
    bool isBlocked() const { return blocked; }
    // Waits for a car crossing the junction ahead, or, turning left across the lanes of a
    // two-way road, for an oncoming one.
    bool isYielding() const { return yielding; }
    bool isQueued() const { return queued; }      // brakes behind or beside a car waiting at a light
    float speedLimit() const { return junctionSpeed; }  // this frame's turn speed, infinity for none
    float backOffTime() const { return backOffTimer; }   // s left of backing off
    bool isFollowing() const { return following; }       // brakes or coasts behind a slower vehicle ahead
    int way() const { return chosenWay; }

    void start() override;
    void update() override;
    void onDrawGizmos() override;

private:
    struct ProbeResult {
        float rightSteer = 0;
        float leftSteer = 0;
        bool anyHit = false;
        bool followBrake = false;  // behind a slower vehicle ahead: brake, or let the throttle go
        bool followCoast = false;
        std::optional<std::pair<float, float>> hornWait;  // s, the wait range of the horn asked for
    };
    ProbeResult castProbes();
    void keepToStreet();
    void startHorn(float waitMin, float waitMax);
    void recover(bool anyHit, float dt);
    void FollowNodes();
    engine::GameObject* ChooseJunctionExit(engine::GameObject* fallback, int wayCount);
    void giveWay();
    void slowForTurn();
    void brakeOrBackOff(float dt);
    // The turn a car makes in a junction, other than straight on: the junction object, the
    // arriving and leaving headings (flat, unit), the leaving heading's right-hand side and
    // the arriving heading's share along it (positive: a left turn).
    struct JunctionTurn {
        engine::Vec3 at, in, out, across;
        float facing = 0;
    };
    std::optional<JunctionTurn> junctionTurn() const;
    // Whether `hit`, on car `other`, lies on another vehicle clear of the car's path
    // (kPathHalfWidth).
    bool besidePath(const engine::RaycastHit& hit, const AIVehicle& other) const;
    // Whether `hit`, on car `other`, lies on a vehicle the car follows (kFollowHeading).
    bool ahead(const engine::RaycastHit& hit, const AIVehicle& other) const;
    // Whether `hit`, on car `other`, lies on a car parked beside the exit lane of the
    // junction turn `turn` the car is in (kExitLaneHalfWidth).
    bool besideExit(const engine::RaycastHit& hit, const AIVehicle& other,
                    const std::optional<JunctionTurn>& turn) const;
    // In a junction, turning left across the lanes of a two-way road (`turn`: the one the
    // car is in).
    bool turnsAcross() const;
    bool turnsAcross(const JunctionTurn& turn) const;
    std::optional<engine::Vec3> laneHeld() const;
    void yieldToOncoming();

    float hornWaitTimer = 0;
    float avoidSteer = 0;
    float throttleLevel = 0;
    float reverseTimer = 0;
    float targetSteerAngle = 0;
    int chosenWay = 0;
    bool wayChosen = false;
    bool junctionHandled = false;
    bool blocked = false;
    engine::Required<engine::Transform> playerTarget;
    engine::Ref<Node> currentNodeComponent;
    float clearTimer = 0;
    engine::Ref<JunctionClaim> junctionClaim;  // the junction asked for, until crossed
    bool yielding = false;
    bool queued = false;
    float junctionSpeed = 0;
    float stuckTimer = 0;
    float backOffTimer = 0;
    bool following = false;
    float followTimer = 0;  // s stood behind the vehicle followed
};

}  // namespace game
