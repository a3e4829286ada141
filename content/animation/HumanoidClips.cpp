/*
 * Turns small pose formulas into keyframed clips. A formula takes a phase u from 0 to 1 and fills
 * a zeroed Frame; make() calls it at evenly spaced phases and stores the results as keys. The
 * shared helpers assign a base pose, and the clip formulas then replace or add to single angles,
 * so the order of calls inside a formula matters. The constructor runs every formula once; after
 * that the clips are handed out as pointers to const through the fields, all() and byName().
 */
#include "content/animation/HumanoidClips.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "engine/animation/AnimationClip.h"

namespace content {

using engine::AnimationClip;
using engine::HumanBone;
using engine::Vec3;

namespace {

// A full turn in radians. Sines of kTau * u times a whole number end where they began, which lets
// looping clips wrap without a jump; the angles they scale are in degrees.
constexpr float kTau = 2 * engine::math::kPi;

// One instant of a clip as Euler angles (degrees) per bone, the hips' offset and the
// root's travel; the clip makers below fill it for a phase u of 0..1.
struct Frame {
    // Starts at zero, so a bone that a formula leaves alone keeps its rest rotation and += works
    // on a bone not yet set.
    std::array<Vec3, engine::kHumanBoneCount> euler{};
    Vec3 hips{0};
    Vec3 root{0};
    float rootYaw = 0;
    Vec3& operator[](HumanBone b) { return euler[size_t(b)]; }
};
using FrameFn = std::function<void(float u, Frame&)>;

// Samples `fn` at `keys` + 1 evenly spaced phases into a clip.
HumanoidClips::Clip make(std::string name, float length, bool loop, bool rootMotion, const FrameFn& fn,
                         int keys = 16) {
    auto clip = std::make_shared<AnimationClip>(std::move(name), length, loop);
    for (int k = 0; k <= keys; ++k) {
        // With 16 keys, k runs from 0 to 16, so u hits exactly 0 and 1 and both end poses are
        // stored. Motion quicker than a few keys per cycle would be lost.
        const float u = float(k) / float(keys);
        // A new Frame for each key keeps the += steps in the formulas from piling up from one key
        // to the next.
        Frame f;
        fn(u, f);
        const float t = u * length;
        // Untouched bones get keys too, with zero angles.
        for (size_t b = 0; b < engine::kHumanBoneCount; ++b) clip->addEulerKey(HumanBone(b), t, f.euler[b]);
        clip->addHipsOffsetKey(t, f.hips);
        if (rootMotion) clip->addRootKey(t, f.root, f.rootYaw);
    }
    return clip;
}

// 0 before a, 1 after b, a smooth ramp between.
float ramp(float u, float a, float b) {
    // Needs a and b to differ, or this divides by zero. For ramp(u, 0, 0.4) at u = 0.1, t is 0.25
    // and the result about 0.16; the slope is zero at both ends, so moves start and stop softly.
    const float t = engine::math::clamp01((u - a) / (b - a));
    return t * t * (3 - 2 * t);
}
// 0 at the ends of a..b, 1 in its middle.
float bump(float u, float a = 0, float b = 1) {
    // The clamp holds the result at about 0 outside a..b, so a gesture leaves the pose alone
    // before and after its window.
    const float t = engine::math::clamp01((u - a) / (b - a));
    return std::sin(engine::math::kPi * t);
}

// Signs, for reading the poses: x of a leg or arm below 0 swings it forward, of a knee
// above 0 bends it, of an elbow below 0 bends it; x of the spine, chest and head above 0
// leans forward; z below 0 lifts a left limb outward and above 0 a right one; y above 0
// turns right.

// A stride: thighs swing +-`swing`, knees bend on the forward swing, arms counter-swing.
void stride(Frame& f, float u, float swing, float kneeBase, float kneeLift, float armSwing, float elbow) {
    // At u = 0.25 the left thigh is furthest forward, the right one furthest back, and the left
    // arm is back. Half a cycle later the sides have swapped.
    const float p = kTau * u;
    const float s = std::sin(p);
    const float c = std::cos(p);
    f[HumanBone::LeftUpperLeg].x = -swing * s;
    f[HumanBone::RightUpperLeg].x = swing * s;
    // The cosine is positive just while the left thigh moves forward, so the knee lifts the foot
    // then. In the walk it bends 6 + 40 = 46 degrees at u = 0 and stays at 6 through the backward
    // swing.
    f[HumanBone::LeftLowerLeg].x = kneeBase + kneeLift * std::max(0.0f, c);
    f[HumanBone::RightLowerLeg].x = kneeBase + kneeLift * std::max(0.0f, -c);
    // Soles stay roughly level.
    f[HumanBone::LeftFoot].x = -0.7f * (f[HumanBone::LeftUpperLeg].x + f[HumanBone::LeftLowerLeg].x);
    f[HumanBone::RightFoot].x = -0.7f * (f[HumanBone::RightUpperLeg].x + f[HumanBone::RightLowerLeg].x);
    f[HumanBone::LeftUpperArm] = {armSwing * s, 0, -5};
    f[HumanBone::RightUpperArm] = {-armSwing * s, 0, 5};
    f[HumanBone::LeftLowerArm].x = elbow;
    f[HumanBone::RightLowerArm].x = elbow;
    // Hips and chest twist against the spine, in time with the arms. A caller that wants a steady
    // twist must assign these angles after stride().
    f[HumanBone::Spine].y = 5 * s;
    f[HumanBone::Chest].y = -8 * s;
    f[HumanBone::Hips].y = -4 * s;
}

// Blends from standing (0) to sitting (1). At 1 the leg angles add up to -85 + 80 + 5 = 0, which
// keeps the soles level. It assigns the angles it touches, so additions to them must follow the
// call.
void seated(Frame& f, float amount) {
    f.hips.y = -0.42f * amount;
    f[HumanBone::LeftUpperLeg].x = f[HumanBone::RightUpperLeg].x = -85 * amount;
    f[HumanBone::LeftLowerLeg].x = f[HumanBone::RightLowerLeg].x = 80 * amount;
    f[HumanBone::LeftFoot].x = f[HumanBone::RightFoot].x = 5 * amount;
    f[HumanBone::Spine].x = -5 * amount;
}

// Blends from standing (0) to astride (1), knees apart. The head tips back 20 degrees against the
// 25 of spine and chest, so the rider looks ahead. Like seated(), it assigns, so call it before
// adding to the pose.
void onBike(Frame& f, float amount) {
    f.hips.y = -0.22f * amount;
    f[HumanBone::LeftUpperLeg] = {-60 * amount, 0, -12 * amount};
    f[HumanBone::RightUpperLeg] = {-60 * amount, 0, 12 * amount};
    f[HumanBone::LeftLowerLeg].x = f[HumanBone::RightLowerLeg].x = 85 * amount;
    f[HumanBone::LeftFoot].x = f[HumanBone::RightFoot].x = -20 * amount;
    f[HumanBone::Spine].x = 15 * amount;
    f[HumanBone::Chest].x = 10 * amount;
    f[HumanBone::Head].x = -20 * amount;
}

// Replaces all angles of both upper arms and the bend of both elbows. Poses for a single arm must
// therefore be set after this call.
void armsTo(Frame& f, float upper, float elbow, float spread) {
    f[HumanBone::LeftUpperArm] = {upper, 0, -spread};
    f[HumanBone::RightUpperArm] = {upper, 0, spread};
    f[HumanBone::LeftLowerArm].x = f[HumanBone::RightLowerArm].x = elbow;
}

// Adds to the chest and head, so it belongs after the base pose. The head tilts back as the chest
// tilts forward; cycles is a whole number so that a loop closes.
void breathe(Frame& f, float u, int cycles = 1) {
    const float s = std::sin(kTau * u * float(cycles));
    f[HumanBone::Chest].x += 1.5f * s;
    f[HumanBone::Head].x -= 1.0f * s;
}

void getOnBikePose(float u, Frame& f) {
    // The right leg swings over between u = 0.1 and 0.75, highest at 0.425, where sit is still
    // only about 0.04. The body thus settles mostly after the leg is across.
    const float over = bump(u, 0.1f, 0.75f);
    const float sit = ramp(u, 0.35f, 1.0f);
    onBike(f, sit);
    f[HumanBone::RightUpperLeg].z += 70 * over;
    f[HumanBone::RightUpperLeg].x -= 30 * over;
    f[HumanBone::RightLowerLeg].x += 30 * over;
    f[HumanBone::Spine].y = -15 * over;
    // At sit = 1 this gives -60, -35 and 8, the arms of the ride loop, so mounting ends with the
    // hands where riding holds them.
    armsTo(f, -35 - 25 * sit, -20 - 15 * sit, 8);
}

void carSeatPose(Frame& f, float sit) {
    seated(f, sit);
    // Zero when standing and when seated, 1 halfway: the head and back bend under the door frame
    // in between. At sit = 0.5 the spine leans -2.5 + 18 = 15.5 degrees.
    const float duck = std::sin(engine::math::kPi * engine::math::clamp01(sit));
    f[HumanBone::Spine].x += 18 * duck;
    f[HumanBone::Head].x += 15 * duck;
    f[HumanBone::Hips].y = -30 * duck;
    armsTo(f, -15 * sit - 25 * duck, -20 - 30 * sit, 10 * duck);
}

}  // namespace

const HumanoidClips& HumanoidClips::get() {
    // A local static is built on the first call, and the language makes other threads wait until
    // that is done.
    static const HumanoidClips clips;
    return clips;
}

HumanoidClips::HumanoidClips() {
    idle = make("Idle", 3.0f, true, false, [](float u, Frame& f) {
        armsTo(f, 2, -8, 5);
        // One look to each side per loop against two breaths, so the idle repeats less visibly.
        f[HumanBone::Head].y = 6 * std::sin(kTau * u);
        breathe(f, u, 2);
    });
    walk = make("Walk", 1.0f, true, true, [](float u, Frame& f) {
        stride(f, u, 28, 6, 40, 22, -18);
        f[HumanBone::Spine].x = 4;
        // Two bobs per stride, one for each step. The hips are lowest, at -0.035, when the legs
        // are furthest apart at u = 0.25.
        f.hips.y = -0.02f + 0.015f * std::cos(2 * kTau * u);
        // Root travel is the one value that need not return to its start: its end value is the
        // distance covered in a loop.
        f.root.z = 1.4f * u;
    });
    run = make("Run", 0.7f, true, true, [](float u, Frame& f) {
        stride(f, u, 45, 15, 85, 45, -85);
        f[HumanBone::Spine].x = 10;
        f[HumanBone::Chest].x = 4;
        f.hips.y = -0.05f + 0.03f * std::cos(2 * kTau * u);
        // Speed times clip length: 3.5 * 0.7 = 2.45 m per loop. The 0.7 must match the length
        // given to make(), or the speed changes; the other moving clips follow the same rule.
        f.root.z = 3.5f * 0.7f * u;
    });
    companionRun = make("CompanionRun", 0.62f, true, true, [](float u, Frame& f) {
        stride(f, u, 40, 15, 80, 30, -70);
        // Replaces just the spread of 5 degrees from stride() and keeps its arm swing.
        f[HumanBone::LeftUpperArm].z = -12;
        f[HumanBone::RightUpperArm].z = 12;
        f[HumanBone::Spine].x = 8;
        f.hips.y = -0.045f + 0.025f * std::cos(2 * kTau * u);
        f.root.z = 3.2f * 0.62f * u;
    });
    auto turning = [](float side) {
        // Copies side, because the returned function outlives the parameter. Side is -1 for left
        // and 1 for right.
        return [side](float u, Frame& f) {
            stride(f, u, 8, 5, 25, 6, -12);
            // Assigned after stride() to replace its swaying twist with a steady turn of the upper
            // body; the hips still sway.
            f[HumanBone::Spine].y = 8 * side;
            f[HumanBone::Chest].y = 6 * side;
            f[HumanBone::Head].y = 14 * side;
            f[HumanBone::Spine].z = -3 * side;
        };
    };
    turnLeft = make("TurnLeft", 0.8f, true, false, turning(-1));
    turnRight = make("TurnRight", 0.8f, true, false, turning(1));
    // The shared base for both crouching clips. Thigh, knee and foot add up to -75 + 105 - 30 = 0,
    // so the soles stay level.
    auto crouch = [](Frame& f) {
        f.hips.y = -0.3f;
        f[HumanBone::LeftUpperLeg].x = f[HumanBone::RightUpperLeg].x = -75;
        f[HumanBone::LeftLowerLeg].x = f[HumanBone::RightLowerLeg].x = 105;
        f[HumanBone::LeftFoot].x = f[HumanBone::RightFoot].x = -30;
        f[HumanBone::Spine].x = 25;
        f[HumanBone::Chest].x = 10;
        f[HumanBone::Head].x = -25;
        armsTo(f, -20, -35, 6);
    };
    crouchIdle = make("CrouchIdle", 2.0f, true, false, [crouch](float u, Frame& f) {
        crouch(f);
        breathe(f, u);
    });
    crouchWalk = make("CrouchWalk", 1.2f, true, true, [crouch](float u, Frame& f) {
        crouch(f);
        const float s = std::sin(kTau * u);
        // Adds the step to the crouched angles: at u = 0.25 the left thigh is at -95 and the right
        // one at -55.
        f[HumanBone::LeftUpperLeg].x -= 20 * s;
        f[HumanBone::RightUpperLeg].x += 20 * s;
        f[HumanBone::LeftLowerLeg].x += 15 * std::max(0.0f, std::cos(kTau * u));
        f[HumanBone::RightLowerLeg].x += 15 * std::max(0.0f, -std::cos(kTau * u));
        f[HumanBone::LeftUpperArm].x += 12 * s;
        f[HumanBone::RightUpperArm].x -= 12 * s;
        f.root.z = 0.9f * 1.2f * u;
    });
    jumpUp = make("JumpUp", 1.0f, true, false, [](float u, Frame& f) {
        f[HumanBone::LeftUpperLeg].x = -60;
        f[HumanBone::LeftLowerLeg].x = 85;
        f[HumanBone::RightUpperLeg].x = -10;
        f[HumanBone::RightLowerLeg].x = 35;
        armsTo(f, -40, -30, 20);
        f[HumanBone::Spine].x = 8;
        breathe(f, u);
    });
    fall = make("Fall", 1.0f, true, false, [](float u, Frame& f) {
        // Two flaps per loop; the arm spread moves between 45 and 65 degrees.
        const float flap = 10 * std::sin(kTau * u * 2);
        f[HumanBone::LeftUpperLeg].x = -25;
        f[HumanBone::RightUpperLeg].x = -15;
        f[HumanBone::LeftLowerLeg].x = 35;
        f[HumanBone::RightLowerLeg].x = 25;
        armsTo(f, -20, -25, 55 + flap);
        f[HumanBone::Spine].x = -6;
    });

    openCarDoor = make("OpenCarDoor", 1.0f, false, false, [](float u, Frame& f) {
        // Reach is complete at 0.4 and pull starts at 0.6, so the hand rests on the handle in
        // between.
        const float reach = ramp(u, 0, 0.4f);
        const float pull = ramp(u, 0.6f, 1.0f);
        armsTo(f, 2, -8, 5);
        // The arm goes to -75 at full reach and ends at -30, still partly raised after the pull.
        f[HumanBone::LeftUpperArm] = {-75 * reach + 45 * pull, 0, -5 - 30 * reach + 20 * pull};
        f[HumanBone::LeftLowerArm].x = -15 - 35 * pull;
        f[HumanBone::Spine].y = -25 * reach + 12 * pull;
        f[HumanBone::Head].y = -15 * reach;
        f[HumanBone::LeftUpperLeg].x = 12 * pull;
        f[HumanBone::LeftLowerLeg].x = 15 * pull;
    });
    slideIntoSeat = make("SlideIntoSeat", 1.2f, false, false,
                         [](float u, Frame& f) { carSeatPose(f, ramp(u, 0.1f, 0.9f)); });
    pullDoorShut = make("PullDoorShut", 1.0f, false, false, [](float u, Frame& f) {
        seated(f, 1);
        // These are the arms carSeatPose() reaches at sit = 1, so this clip starts where sliding
        // into the seat ends. The bump brings it back to the same pose.
        armsTo(f, -15, -50, 0);
        const float reach = bump(u);
        f[HumanBone::LeftUpperArm] = {-15 - 45 * reach, 0, -40 * reach};
        f[HumanBone::LeftLowerArm].x = -50 + 20 * reach;
        f[HumanBone::Spine].y = -15 * reach;
    });
    sitDriveCar = make("SitDriveCar", 2.0f, true, false, [](float u, Frame& f) {
        seated(f, 1);
        const float steer = 4 * std::sin(kTau * u);
        // The arms move in opposite directions, -41 against -49 at the extremes, as hands on a
        // turning wheel do.
        f[HumanBone::LeftUpperArm] = {-45 + steer, 0, -10};
        f[HumanBone::RightUpperArm] = {-45 - steer, 0, 10};
        f[HumanBone::LeftLowerArm].x = f[HumanBone::RightLowerArm].x = -45;
        breathe(f, u);
    });
    getOutCar = make("GetOutCar", 1.2f, false, false, [](float u, Frame& f) {
        // Runs the way into the seat backwards. The duck is the same in both directions, as it
        // peaks at half sit.
        carSeatPose(f, 1 - ramp(u, 0.1f, 0.9f));
        f[HumanBone::LeftUpperLeg].z -= 20 * bump(u, 0, 0.6f);
    });
    closeCarDoor = make("CloseCarDoor", 0.8f, false, false, [](float u, Frame& f) {
        armsTo(f, 2, -8, 5);
        const float push = bump(u);
        // At full push the spread is 5 - 25 = -20, which takes the right arm across the body.
        f[HumanBone::RightUpperArm] = {-70 * push, 0, 5 - 25 * push};
        f[HumanBone::RightLowerArm].x = -10 - 20 * push;
        f[HumanBone::Spine].y = -20 * push;
    });
    bailOut = make("BailOut", 1.0f, false, false, [](float u, Frame& f) {
        // The seated pose is gone by the middle of the clip, just before the leap peaks at 0.55.
        // It comes first because the leap adds to the spine it assigns.
        seated(f, 1 - ramp(u, 0, 0.5f));
        const float leap = bump(u, 0.1f, 1.0f);
        armsTo(f, -110 * leap, -20, 40 * leap);
        f[HumanBone::Spine].x += 30 * leap;
        f[HumanBone::LeftUpperLeg].z -= 20 * leap;
        f[HumanBone::RightUpperLeg].z += 20 * leap;
        f[HumanBone::Head].x -= 20 * leap;
    });

    getOnBike = make("GetOnBike", 1.0f, false, false, getOnBikePose);
    rideBike = make("RideBike", 2.0f, true, false, [](float u, Frame& f) {
        onBike(f, 1);
        armsTo(f, -60, -35, 8);
        f[HumanBone::Spine].z = 2 * std::sin(kTau * u);
        breathe(f, u);
    });
    // Mounting played backwards, so it starts from the riding pose and any change to
    // getOnBikePose() alters both clips.
    getOffBike = make("GetOffBike", 1.0f, false, false, [](float u, Frame& f) { getOnBikePose(1 - u, f); });
    sitPassengerCar = make("SitPassengerCar", 3.0f, true, false, [](float u, Frame& f) {
        seated(f, 1);
        armsTo(f, -25, -60, 4);
        f[HumanBone::Head].y = 10 * std::sin(kTau * u);
        breathe(f, u, 2);
    });
    companionGetInCar = make("CompanionGetInCar", 1.5f, false, false, [](float u, Frame& f) {
        const float reach = bump(u, 0, 0.5f);
        const float sit = ramp(u, 0.5f, 1.0f);
        carSeatPose(f, sit);
        // Replaces the driver's arms set by carSeatPose() and leaves its legs and torso.
        armsTo(f, -25 * sit, -60 * sit, 4 * sit);
        // Reach ends at 0.5, where sit starts, so the two never mix. At u = 1 the arm is at -25
        // with a spread of -4, as in the passenger loop.
        f[HumanBone::LeftUpperArm] = {-70 * reach - 25 * sit, 0, -4 * sit - 25 * reach};
        f[HumanBone::LeftLowerArm].x = -15 * reach - 60 * sit;
        f[HumanBone::Spine].y += -20 * reach;
        f[HumanBone::Head].y = -15 * reach;
    });
    sitPassengerBike = make("SitPassengerBike", 2.0f, true, false, [](float u, Frame& f) {
        onBike(f, 1);
        // Overrides the 15 degrees from onBike(), so the passenger sits a little more upright than
        // the rider.
        f[HumanBone::Spine].x = 12;
        armsTo(f, -40, -65, 14);
        breathe(f, u);
    });
}

std::vector<HumanoidClips::Clip> HumanoidClips::all() const {
    // A new clip field must be added here as well, or byName() will not find it.
    return {idle,          walk,         run,          turnLeft,    turnRight,  crouchIdle,
            crouchWalk,    jumpUp,       fall,         openCarDoor, slideIntoSeat, pullDoorShut,
            sitDriveCar,   getOutCar,    closeCarDoor, bailOut,     getOnBike,  rideBike,
            getOffBike,    sitPassengerCar, sitPassengerBike, companionRun, companionGetInCar};
}

HumanoidClips::Clip HumanoidClips::byName(std::string_view name) const {
    // A linear search by exact, case-sensitive name: "Walk" matches, "walk" does not. Each call
    // builds the whole list again, so keep the result instead of looking it up every frame.
    for (const Clip& c : all())
        if (c->name() == name) return c;
    return nullptr;
}

}  // namespace content
