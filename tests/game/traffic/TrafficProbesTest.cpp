#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/sounds/GameSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/traffic/AIVehicle.h"
#include "tests/game/traffic/TrafficScene.h"

using namespace engine;
using game::AIVehicle;
using traffic_test::TrafficScene;

namespace {

constexpr float kFrame = 1.0f / 60;

// A driver whose horn sounds the game's horn clip.
AIVehicle& driverWithHorn(TrafficScene& ts) {
    AIVehicle& d = ts.addDriver();
    AudioSource& horn = d.gameObject().addComponent<AudioSource>();
    horn.setClip(content::GameSounds::get().horn);
    d.horn = horn;
    return d;
}

// A small box centred on probe `index`'s ray, `distance` m along it from its origin plus
// half the box, so that the probe hits its face at about `distance`.
GameObject& boxOnProbe(TrafficScene& ts, const AIVehicle& ai, int index, float distance, float size = 0.1f) {
    const AIVehicle::Probe p = ai.probes()[size_t(index)];
    const Transform& o = *ai.raycastPoint;
    const Vec3 from = o.transformPoint({p.originX, 0, 0});
    const Vec3 dir = glm::normalize(o.transformDirection({p.sideways * ai.rayCastAngle, 0, p.forward * ai.rayCastLentgh}));
    GameObject& b = ts.world().create("Obstacle");
    b.transform().setPosition(from + dir * (distance + size * 0.5f));
    b.transform().setRotation(math::lookRotation(dir));
    b.addComponent<BoxCollider>().setSize(Vec3(size));
    return b;
}

// Where the avoidance settles under a steady target: each frame it decays by the smooth
// step of 10 x frame time toward 0 and rises by that of 5 x frame time toward the target.
float settled(float target) {
    const float decay = math::smoothStep(0, 1, 10 * kFrame), rise = math::smoothStep(0, 1, 5 * kFrame);
    return target * rise / (1 - (1 - decay) * (1 - rise));
}

TEST(TrafficProbes, NothingHitKeepsTheCruiseAndLetsTheAvoidanceDecay) {
    TrafficScene ts;
    AIVehicle& ai = ts.addDriver();
    ts.world().step();
    EXPECT_EQ(ai.throttle(), 20);
    EXPECT_EQ(ai.avoidSteerAngle(), 0);
    EXPECT_FALSE(ai.AIBrake);
    EXPECT_FLOAT_EQ(ai.AIAccel, 20.0f / 50);
    EXPECT_FALSE(ai.isBlocked());
}

// The side probes slow the car at speed and steer it away; the hits set the avoidance
// target (the sum of the terms times 50), which the steering target follows to its clamp.
TEST(TrafficProbes, SideHitsSteerAwayAndSlowDownAtSpeed) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, float>> hits;  // probe, distance
        float speed;
        float throttle;        // after the hits
        float avoidTarget;     // (right + left term) x 50
    } cases[] = {
        {"left front at 3, at speed 20", {{0, 3}}, 20, 19, 350},
        {"left front at 3, at speed 5", {{0, 3}}, 5, 20, 350},
        {"right front at 3", {{2, 3}}, 20, 19, -350},
        {"left and right front at 4 and 6", {{0, 4}, {2, 6}}, 20, 18, 100},
        {"left wide at 5", {{3, 5}}, 20, 19, 250},
        {"left front at 3 and right wide at 5", {{0, 3}, {5, 5}}, 20, 18, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficScene ts;
        AIVehicle& ai = ts.addDriver();
        for (const auto& [probe, d] : c.hits) boxOnProbe(ts, ai, probe, d);
        ai.vehicleSpeed = c.speed;
        ts.world().step();
        EXPECT_EQ(ai.throttle(), c.throttle);
        // From 0 the first frame moves the avoidance by the smooth step of 5 x frame time.
        EXPECT_NEAR(ai.avoidSteerAngle(), math::smoothStep(0, c.avoidTarget, 5 * kFrame), 1e-3f);
        EXPECT_FALSE(ai.isBlocked());
        ts.world().step(180);
        // The way point lies straight ahead: the target is the settled avoidance, clamped
        // (a hit at 3 on probe 0 turns the wheels fully to the right).
        EXPECT_NEAR(ai.steerTarget(), math::clamp(settled(c.avoidTarget), -65, 65), 0.05f);
    }
}

// Only a very close obstacle starts the blockage reaction: at 0.5 on the side probes, 5
// ahead. Ahead it also steers right (term 5) whatever the distance.
TEST(TrafficProbes, OnlyVeryCloseHitsSoundTheHorn) {
    struct Case {
        int probe;
        float distance;
        bool blocked;
        float waitMin, waitMax;
    } cases[] = {
        {1, 4, true, 5, 10},  {1, 6, false, 0, 0},   {0, 0.4f, true, 2, 5},
        {0, 0.7f, false, 0, 0}, {2, 0.4f, true, 2.5f, 5}, {5, 0.4f, true, 2.5f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("probe " + std::to_string(c.probe) + " at " + std::to_string(c.distance));
        TrafficScene ts;
        AIVehicle& ai = ts.build([&]() -> AIVehicle& { return driverWithHorn(ts); });
        boxOnProbe(ts, ai, c.probe, c.distance);
        ts.world().step();
        EXPECT_EQ(ai.isBlocked(), c.blocked);
        EXPECT_EQ(ai.horn->isPlaying(), c.blocked);
        if (c.blocked) {
            // The wait is drawn, then counts down from the next frame on.
            EXPECT_GE(ai.hornWait(), c.waitMin);
            EXPECT_LE(ai.hornWait(), c.waitMax);
            EXPECT_EQ(ai.AIAccel, 0);
        }
        if (c.probe == 1) {
            ts.world().step(60);
            EXPECT_NEAR(ai.avoidSteerAngle(), 250, 200);  // toward 5 x 50, to the right
            EXPECT_GT(ai.avoidSteerAngle(), 0);
        }
    }
}

// An obstacle 4 ahead: horn and a wait of 5 to 10 s without throttle (a second close hit
// does not restart it), then 3 s of braking with the steering mirrored, then backing up
// at the throttle level / -100 while anything is hit; one second with no hit ends it. A
// hit during that second starts the second again.
TEST(TrafficProbes, BlockageWaitsBrakesBacksUpAndReleasesOnceClear) {
    TrafficScene ts;
    AIVehicle& ai = ts.addDriver();
    GameObject& ahead = boxOnProbe(ts, ai, 1, 4);
    ts.world().step();
    ASSERT_TRUE(ai.isBlocked());
    const float wait = ai.hornWait();
    GameObject& side = boxOnProbe(ts, ai, 0, 0.3f);
    int frames = 0;
    float before = ai.hornWait();
    while (ai.hornWait() > 0) {
        ts.world().step();
        ++frames;
        ASSERT_LE(ai.hornWait(), before);  // never drawn again
        before = ai.hornWait();
        ASSERT_EQ(ai.AIAccel, 0);
        ASSERT_FALSE(ai.AIBrake);
    }
    EXPECT_NEAR(frames * kFrame, wait, 2 * kFrame);
    ts.scene().destroyImmediate(side);

    frames = 0;
    while (ai.reverseTime() < AIVehicle::kReverseTime) {
        ts.world().step();
        ++frames;
        ASSERT_TRUE(ai.AIBrake);
        if (ai.reverseTime() < AIVehicle::kReverseTime) {
            ASSERT_EQ(ai.AIAccel, 0);
        }
    }
    EXPECT_NEAR(frames * kFrame, 3, 2 * kFrame);
    ts.world().step(30);
    EXPECT_FLOAT_EQ(ai.AIAccel, 20.0f / -100);  // backing up
    EXPECT_TRUE(ai.isBlocked());

    // Clear for half a second, a hit again, then clear for good.
    ahead.setActive(false);
    ts.world().step(30);
    EXPECT_TRUE(ai.isBlocked());
    EXPECT_NEAR(ai.clearTime(), 0.5f, 2 * kFrame);
    ahead.setActive(true);
    ts.world().step();
    EXPECT_EQ(ai.clearTime(), 0);
    ahead.setActive(false);
    ts.world().step(57);
    EXPECT_TRUE(ai.isBlocked());
    ts.world().step(5);
    EXPECT_FALSE(ai.isBlocked());
    EXPECT_EQ(ai.reverseTime(), 0);
    EXPECT_FLOAT_EQ(ai.AIAccel, 20.0f / 50);
}

// A vehicle seen by a probe that waits at a light passes its brake on to this one when
// the two head within 120 degrees of each other.
TEST(TrafficProbes, QueuesBehindAVehicleWaitingAtALight) {
    struct Case {
        float turn;  // degrees between the two headings
        bool stopLight, otherBrake;
        bool brake;
    } cases[] = {
        {0, true, true, true},   {100, true, true, true}, {150, true, true, false},
        {0, false, true, false}, {0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.turn) + (c.stopLight ? " at a light" : " not at a light"));
        TrafficScene ts;
        AIVehicle& ai = ts.addDriver();
        AIVehicle& other = ts.build([&]() -> AIVehicle& {
            GameObject& root = ts.world().create("Ahead");
            root.transform().setPositionAndRotation({0, 0.5f, 8}, math::euler(0, c.turn, 0));
            GameObject& body = ts.world().create("Body", &root.transform());
            body.addComponent<BoxCollider>().setSize({1.8f, 1, 4});
            AIVehicle& o = root.addComponent<AIVehicle>();
            o.vehicleStatus = game::VehicleStatus::EmptyOn;  // its own driver does not run
            o.trafficStop = c.stopLight;
            o.AIBrake = c.otherBrake;
            return o;
        });
        ts.world().step();
        EXPECT_EQ(ai.AIBrake, c.brake);
        EXPECT_FALSE(ai.isBlocked());  // 6 ahead: no horn
        EXPECT_TRUE(other.trafficStop == c.stopLight);
    }
}

// A car ahead within horn range (4 ahead) that waits at a light is a queue, no blockage:
// the driver sounds no horn, waits with the throttle closed and never backs up, and a
// blockage it met before the car ahead began to wait ends then. A car ahead that does not
// wait blocks the way: horn, wait, brake, back up.
TEST(TrafficProbes, AQueueIsNoBlockage) {
    struct Case {
        const char* what;
        int waitsFrom;  // frame from which the car ahead waits at a light; negative: never
        bool blocked;   // at the end
    } cases[] = {
        {"waiting from the start", 0, false},
        {"waiting after a second", 60, false},
        {"never waiting", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficScene ts;
        AIVehicle& ai = ts.build([&]() -> AIVehicle& { return driverWithHorn(ts); });
        AIVehicle& other = ts.build([&]() -> AIVehicle& {
            GameObject& root = ts.world().create("Ahead");
            root.transform().setPosition({0, 0.5f, 6});
            ts.world().create("Body", &root.transform()).addComponent<BoxCollider>().setSize({1.8f, 1, 4});
            AIVehicle& o = root.addComponent<AIVehicle>();
            o.vehicleStatus = game::VehicleStatus::EmptyOn;  // its own driver does not run
            return o;
        });
        bool reversed = false, hornedWhileWaiting = false;
        for (int frame = 0; frame < 60 * 15; ++frame) {
            if (frame == c.waitsFrom) {
                other.trafficStop = other.AIBrake = true;
                ai.horn->stop();
            }
            ts.world().step();
            const bool waiting = c.waitsFrom >= 0 && frame >= c.waitsFrom;
            if (waiting) {
                ASSERT_TRUE(ai.isQueued()) << frame;
                ASSERT_FALSE(ai.isBlocked()) << frame;
                ASSERT_EQ(ai.reverseTime(), 0) << frame;
                hornedWhileWaiting = hornedWhileWaiting || ai.horn->isPlaying();
            }
            reversed = reversed || ai.AIAccel < 0;
        }
        EXPECT_EQ(ai.isBlocked(), c.blocked);
        EXPECT_EQ(reversed, c.blocked);
        EXPECT_FALSE(hornedWhileWaiting);
    }
}

// The probes' avoidance steers away from what they see, but no further toward a kerb
// just beyond the car's corner: toward the other side, or toward a kerb farther off, it
// steers as before.
TEST(TrafficProbes, AvoidanceSteersNoFurtherThanTheKerb) {
    struct Case {
        const char* name;
        int probe;
        float distance;
        float kerb;  // x of the kerb line, the pavement beyond it; 0 for none
        int sign;    // of the avoidance after a second: 1 right, -1 left, 0 none
    } cases[] = {
        {"left hit, no kerb", 0, 3, 0, 1},
        {"left hit, kerb on the right", 0, 3, 1, 0},
        {"left hit, kerb on the left", 0, 3, -1, 1},
        {"left hit, kerb 3 m to the right", 0, 3, 3, 1},
        {"right hit, kerb on the right", 2, 3, 1, -1},
        {"right hit, kerb on the left", 2, 3, -1, 0},
        {"wide right hit, kerb on the left", 5, 4, -1, 0},
        {"ahead, kerb on the right", 1, 7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficScene ts;
        AIVehicle& ai = ts.addDriver();
        boxOnProbe(ts, ai, c.probe, c.distance);
        if (c.kerb > 0) ts.addPavement(c.kerb, c.kerb + 6, -10, 20);
        if (c.kerb < 0) ts.addPavement(c.kerb - 6, c.kerb, -10, 20);
        ts.world().step(60);
        const float avoid = ai.avoidSteerAngle();
        if (c.sign == 0)
            EXPECT_EQ(avoid, 0);
        else
            EXPECT_GT(avoid * float(c.sign), 30);
    }
}

// The rear probe's length is negative: it never hits, so nothing behind brakes the car.
TEST(TrafficProbes, RearProbeSeesNothing) {
    TrafficScene ts;
    AIVehicle& ai = ts.addDriver();
    GameObject& behind = ts.world().create("Behind");
    behind.transform().setPosition({0, 0.5f, -0.6f});
    behind.addComponent<BoxCollider>().setSize({3, 1, 0.4f});
    ai.vehicleSpeed = 20;
    ts.world().step(5);
    EXPECT_FALSE(ai.AIBrake);
    EXPECT_FALSE(ai.isBlocked());
}

}  // namespace
