#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Mesh.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/VehicleControl.h"
#include "game/vehicles/WheelSkidmarks.h"
#include "tests/game/vehicles/CarScene.h"

using namespace game;
using namespace vehicles_test;
using engine::Vec3;

namespace game {
// Reaches the builder's running count, to try the far end of the 32-bit range.
class SkidmarksTestAccess {
public:
    static void setMarkCount(Skidmarks& s, int32_t n) { s.markCount = n; }
};
}  // namespace game

namespace {

const Vec3 kUp(0, 1, 0);

// The scene's builder, started.
Skidmarks& builder(CarScene& cs, int32_t maxMarks = Skidmarks::kDefaultMaxMarks) {
    Skidmarks& s = Skidmarks::addTo(cs.scene());
    s.maxMarks = maxMarks;
    cs.scene().flushStarts();
    return s;
}

size_t quads(const Skidmarks& s) { return s.mesh()->triangles().size() / 6; }

// A wheel feeder on a body moving at `velocity`, found by the scene's builder.
WheelSkidmarks& feeder(CarScene& cs, const Vec3& velocity) {
    engine::GameObject& vehicle = cs.world().create("Vehicle");
    vehicle.transform().setPosition({0, 5, 0});
    auto& rb = vehicle.addComponent<engine::RigidBody>();
    rb.setUseGravity(false);
    rb.setVelocity(velocity);
    engine::GameObject& wheel = cs.scene().createObject("Wheel", &vehicle.transform());
    wheel.addComponent<engine::WheelCollider>();
    auto& f = wheel.addComponent<WheelSkidmarks>();
    cs.scene().flushStarts();
    return f;
}

engine::WheelHit contact(float sidewaysSlip, const Vec3& point = {1, 0, 2}) {
    engine::WheelHit h;
    h.point = point;
    h.normal = kUp;
    h.sidewaysSlip = sidewaysSlip;
    return h;
}

TEST(Skidmarks, SlipDecidesMarkAndOpacityAndTheMarkLeadsTheContact) {
    CarScene cs;
    Skidmarks& s = builder(cs);
    WheelSkidmarks& f = feeder(cs, {0, 0, 10});
    struct Case {
        float slip;
        bool marks;
        float intensity;
    };
    const Case cases[] = {{0.5f, true, 0.25f}, {0.4f, false, 0}, {0.41f, true, 0.205f}, {-2.5f, true, 1}, {2, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slip);
        const int32_t before = s.marksAdded();
        f.feed(contact(c.slip));
        EXPECT_EQ(s.marksAdded() - before, c.marks ? 1 : 0);
        if (!c.marks) {
            EXPECT_EQ(f.lastMark(), -1);  // the trail is closed
            continue;
        }
        const Skidmarks::SkidMark& m = s.ring()[size_t(f.lastMark())];
        EXPECT_FLOAT_EQ(m.intensity, c.intensity);
        // Two physics steps of travel ahead of the contact, lifted off the ground.
        EXPECT_NEAR(glm::distance(m.position, Vec3(1, 0.02f, 2 + 10 * 2 * 0.02f)), 0, 1e-5f);
    }
    // The 0.4 closed the first trail: the 0.41 mark opened a new one.
    EXPECT_EQ(s.ring()[1].previousIndex, -1);
    EXPECT_EQ(s.ring()[2].previousIndex, 1);
    // In the air the contact reads as no slip.
    f.feed(std::nullopt);
    EXPECT_EQ(f.lastMark(), -1);
}

TEST(Skidmarks, TrailsOfTwoAndThreeMarks) {
    CarScene cs;
    Skidmarks& s = builder(cs);
    int32_t last = s.AddSkidMark({0, 0, 0}, kUp, 1, -1);
    last = s.AddSkidMark({0, 0, 1}, kUp, 1, last);
    cs.steps(1);
    ASSERT_EQ(quads(s), 1u);
    // The first quad of a trail has no area: both its ends are the second mark's edges.
    const auto& v = s.mesh()->vertices();
    EXPECT_EQ(v[0], v[2]);
    EXPECT_EQ(v[1], v[3]);
    EXPECT_NEAR(glm::distance(v[2], v[3]), 0.275f, 1e-5f);
    s.AddSkidMark({0, 0, 2}, kUp, 0.5f, last);
    cs.steps(1);
    ASSERT_EQ(quads(s), 2u);
    const auto& w = s.mesh()->vertices();
    EXPECT_NEAR(glm::distance(w[4], w[6]), 1, 1e-5f);  // one metre of strip
    EXPECT_FLOAT_EQ(s.mesh()->colors()[6].a, 0.5f);
    EXPECT_EQ(s.mesh()->colors()[6].r, 0);
}

TEST(Skidmarks, TheRingReusesItsSlotsAndDropsQuadsOfOverwrittenMarks) {
    CarScene cs;
    Skidmarks& s = builder(cs);
    int32_t last = -1;
    for (int i = 0; i < 1025; ++i) last = s.AddSkidMark({0, 0, float(i) * 0.1f}, kUp, 1, last);
    EXPECT_EQ(last, 1024);
    EXPECT_EQ(s.ring().size(), 1024u);
    EXPECT_NEAR(s.ring()[0].position.z, 102.4f, 1e-3f);  // mark 1024 in slot 0
    cs.steps(1);
    // Quads need a predecessor of 2 or more: marks 3..1024 keep theirs; mark 1's slot
    // survives but mark 2's quad is dropped with the others.
    EXPECT_EQ(quads(s), 1022u);
}

TEST(Skidmarks, TwoWheelsInterleaveAndEachTrailLinksItsOwnMarks) {
    CarScene cs;
    Skidmarks& s = builder(cs);
    int32_t a = -1, b = -1;
    for (int i = 0; i < 4; ++i) {
        a = s.AddSkidMark({-1, 0, float(i)}, kUp, 1, a);
        b = s.AddSkidMark({1, 0, float(i)}, kUp, 1, b);
    }
    for (int32_t k = 2; k < 8; ++k) EXPECT_EQ(s.ring()[size_t(k)].previousIndex, k - 2) << k;
    cs.steps(1);
    ASSERT_EQ(quads(s), 6u);
    // No strip crosses between the wheels.
    const auto& v = s.mesh()->vertices();
    for (size_t q = 0; q < 6; ++q) EXPECT_LT(std::abs(v[4 * q].x - v[4 * q + 2].x), 0.2f) << q;
}

TEST(Skidmarks, MeshIsRebuiltOnlyAfterFramesThatAddedMarks) {
    CarScene cs;
    Skidmarks& s = builder(cs);
    cs.steps(3);
    const int base = s.rebuilds();
    int32_t last = s.AddSkidMark({0, 0, 0}, kUp, 1, -1);
    s.AddSkidMark({0, 0, 1}, kUp, 1, last);
    cs.steps(1);
    EXPECT_EQ(s.rebuilds(), base + 1);  // two marks, one rebuild
    cs.steps(5);
    EXPECT_EQ(s.rebuilds(), base + 1);
}

// What the mesh must show for the ring as it stands: every mark whose predecessor is
// still in the ring makes one quad, in slot order, drawn from scratch.
engine::Mesh::Arrays drawnFromScratch(const Skidmarks& s) {
    const auto& ring = s.ring();
    const int32_t size = int32_t(ring.size()), count = s.marksAdded();
    engine::Mesh::Arrays a;
    for (int32_t i = 0; i < std::min(count, size); ++i) {
        const Skidmarks::SkidMark& cur = ring[size_t(i)];
        if (cur.previousIndex == -1 || cur.previousIndex <= count - size) continue;
        const Skidmarks::SkidMark& prev = ring[size_t(cur.previousIndex % size)];
        const uint32_t b = uint32_t(a.vertices.size());
        a.vertices.insert(a.vertices.end(), {prev.leftEdge, prev.rightEdge, cur.leftEdge, cur.rightEdge});
        a.normals.insert(a.normals.end(), {prev.normal, prev.normal, cur.normal, cur.normal});
        a.tangents.insert(a.tangents.end(), {prev.tangent, prev.tangent, cur.tangent, cur.tangent});
        const engine::Vec4 p(0, 0, 0, prev.intensity), c(0, 0, 0, cur.intensity);
        a.colors.insert(a.colors.end(), {p, p, c, c});
        a.uv.insert(a.uv.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        a.triangles.insert(a.triangles.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
    }
    return a;
}

void expectMeshShows(const Skidmarks& s, const engine::Mesh::Arrays& a) {
    const engine::Mesh& m = *s.mesh();
    EXPECT_TRUE(m.vertices() == a.vertices);
    EXPECT_TRUE(m.normals() == a.normals);
    EXPECT_TRUE(m.tangents() == a.tangents);
    EXPECT_TRUE(m.colors() == a.colors);
    EXPECT_TRUE(m.uv() == a.uv);
    EXPECT_TRUE(m.triangles() == a.triangles);
}

// The rebuild rewrites only the quads whose marks changed; the mesh must still be, after
// every frame, exactly what drawing the whole ring anew gives: wheels that slide and stop
// at random over a small ring that wraps many times, a trail's first mark named again by
// a second mark (which moves its edges), and the mesh changed from outside between frames.
TEST(Skidmarks, EveryRebuildShowsWhatDrawingTheWholeRingAnewShows) {
    CarScene cs;
    Skidmarks& s = builder(cs, 64);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    struct Wheel {
        int32_t last = -1, first = -1;
        Vec3 at{0};
    };
    std::vector<Wheel> wheels(5);
    for (size_t w = 0; w < wheels.size(); ++w) wheels[w].at = {float(w) * 3, 0, 0};
    for (int frame = 0; frame < 400; ++frame) {
        SCOPED_TRACE(frame);
        for (Wheel& w : wheels) {
            const float roll = unit(random);
            if (roll < 0.15f) {  // stops sliding: the trail ends
                w.last = w.first = -1;
                continue;
            }
            w.at += Vec3(unit(random) - 0.5f, 0, 0.5f + unit(random));
            const Vec3 normal = glm::normalize(Vec3(unit(random) * 0.1f, 1, 0));
            const bool again = roll < 0.2f && w.first != -1;  // names its trail's first mark again
            const int32_t k = s.AddSkidMark(w.at, normal, unit(random), again ? w.first : w.last);
            if (w.last == -1) w.first = k;
            w.last = k;
        }
        if (frame % 97 == 50) s.mesh()->setColors({});  // someone else's change
        cs.steps(1);
        expectMeshShows(s, drawnFromScratch(s));
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_GT(s.marksAdded(), 64 * 20);
}

TEST(Skidmarks, RefusedInput) {
    engine::Log::resetOnce();
    CarScene cs;
    Skidmarks& zero = builder(cs, 0);
    EXPECT_EQ(zero.ring().size(), size_t(Skidmarks::kDefaultMaxMarks));
    CarScene cs2;
    Skidmarks& negative = builder(cs2, -5);
    EXPECT_EQ(negative.ring().size(), size_t(Skidmarks::kDefaultMaxMarks));

    CarScene cs3;
    Skidmarks& s = builder(cs3, 8);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char* what;
        Vec3 position, normal;
        float intensity;
    };
    const Case refused[] = {
        {"negative intensity", {0, 0, 0}, kUp, -0.1f},
        {"position not finite", {nan, 0, 0}, kUp, 1},
        {"normal not finite", {0, 0, 0}, {0, inf, 0}, 1},
        {"intensity not a number", {0, 0, 0}, kUp, nan},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(s.AddSkidMark(c.position, c.normal, c.intensity, -1), -1) << c.what;
        EXPECT_EQ(s.marksAdded(), 0) << c.what;
    }
    // A previous index that names no live mark starts a new trail.
    for (int i = 0; i < 10; ++i) s.AddSkidMark({0, 0, float(i)}, kUp, 1, i - 1);
    // Negative, overwritten (the ring holds 8), and not added yet.
    for (int32_t back : {-7, 10, 11, 12, -1000}) {
        const int32_t stale = back < 0 ? back : s.marksAdded() - back;
        const int32_t k = s.AddSkidMark({5, 0, 0}, kUp, 1, stale);
        EXPECT_EQ(s.ring()[size_t(k % 8)].previousIndex, -1) << stale;
    }
    const int32_t ahead = s.AddSkidMark({5, 0, 0}, kUp, 1, s.marksAdded() + 2);
    EXPECT_EQ(s.ring()[size_t(ahead % 8)].previousIndex, -1);
    const int32_t k = s.AddSkidMark({5, 0, 1}, kUp, 1, s.marksAdded() - 1);
    EXPECT_EQ(s.ring()[size_t(k % 8)].previousIndex, k - 1);
}

TEST(Skidmarks, TheRunningCountNeverOverflows) {
    CarScene cs;
    Skidmarks& s = builder(cs, 1024);
    SkidmarksTestAccess::setMarkCount(s, Skidmarks::kRebaseAt - 3);
    int32_t last = -1;
    for (int i = 0; i < 10; ++i) {
        last = s.AddSkidMark({0, 0, float(i)}, kUp, 1, last);
        ASSERT_GE(last, 0);
        ASSERT_LE(s.marksAdded(), Skidmarks::kRebaseAt);
    }
    EXPECT_LT(s.marksAdded(), 3 * 1024);  // shifted back once the limit was reached
    // Shifted by whole rings: the slots and the trail's links stay.
    EXPECT_EQ(s.ring()[size_t(last % 1024)].previousIndex, last - 1);
    cs.steps(1);
    EXPECT_GE(quads(s), 5u);
}

TEST(Skidmarks, FeedersForEveryWheelAlsoLaterOnesAndEachWheelFedOnce) {
    CarScene cs;
    Skidmarks::addTo(cs.scene());
    VehicleControl& car = cs.addCar(VehicleStatus::EmptyOn, {0, 0, 0});
    cs.steps(60);  // its start step lifts it by a unit: let it land
    for (const WheelData& w : car.wheels())
        EXPECT_NE(w.collider->gameObject().getComponent<WheelSkidmarks>(), nullptr);
    // A bike that comes later gets its feeders too, one per wheel.
    BikeControl& bike = cs.addBike(VehicleStatus::EmptyOn, {6, 0, 0});
    cs.steps(2);
    for (const bike::WheelData& w : bike.wheels())
        EXPECT_EQ(w.collider->gameObject().getComponentsInChildren<WheelSkidmarks>().size(), 1u);
    // A wheel given a second feeder still leaves one mark per step.
    engine::GameObject& wheel = car.wheels()[2].collider->gameObject();
    wheel.addComponent<WheelSkidmarks>();
    cs.steps(1);
    Skidmarks& s = *cs.scene().findObjectOfType<Skidmarks>();
    const int32_t before = s.marksAdded();
    for (const WheelData& w : car.wheels()) w.collider->gameObject().getComponent<WheelSkidmarks>()->setEnabled(w.collider.get() == car.wheels()[2].collider.get());
    for (int i = 0; i < 5; ++i) {
        bodyOf(car).setVelocity({6, 0, 0});  // sliding sideways
        cs.steps(1);
    }
    EXPECT_GE(s.marksAdded() - before, 3);
    EXPECT_LE(s.marksAdded() - before, 5);
}

TEST(Skidmarks, AHandBrakeTurnLeavesTrailsBehindTheBikeAndTheCar) {
    CarScene cs;
    Skidmarks& s = Skidmarks::addTo(cs.scene());
    BikeControl& bike = cs.addBike(VehicleStatus::AI, {0, 0, 0});
    VehicleControl& car = cs.addCar(VehicleStatus::AI, {20, 0, 0});
    cs.steps(20);
    for (AIVehicle* ai : {&aiOf(bike), &aiOf(car)}) ai->AIAccel = 1;
    cs.steps(400);
    const int32_t before = s.marksAdded();
    for (AIVehicle* ai : {&aiOf(bike), &aiOf(car)}) {
        ai->AISteer = 1;
        ai->AIBrake = true;
    }
    cs.steps(100);
    EXPECT_GT(s.marksAdded() - before, 20);
    EXPECT_GT(quads(s), 10u);
    // Every mark lies on the ground.
    for (int32_t i = before; i < s.marksAdded(); ++i) EXPECT_NEAR(s.ring()[size_t(i % 1024)].position.y, 0.02f, 0.05f);
}

}  // namespace
