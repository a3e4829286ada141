/*
 * Gives physics objects values that make no sense, such as NaN, zero sizes and reversed limits,
 * and checks that they are refused and that the simulation stays finite. The first test sends them
 * through setters and expects a log message and an unchanged value, then steps on to see whether
 * anything slipped through. The others write a broken pose straight into a transform and build
 * collision meshes from broken triangles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool finitePose(const GameObject& o) {
    return math::isFinite(o.transform().position()) && math::isFinite(o.transform().rotation());
}

// All rows work on the same few objects, so each one counts on the earlier ones having been
// refused: a bad radius let through once would also fail the later radius rows of that object.
TEST(BadValues, AreRefusedWithAMessageAndNeverReachTheWorld) {
    Log::resetOnce();
    PhysicsScene s;
    s.groundBox();
    Car car = s.car({0, 0.6f, 0});
    GameObject& ball = s.create("Ball");
    ball.transform().setPosition({3, 2, 0});
    auto& sphere = ball.addComponent<SphereCollider>();
    RigidBody& ballBody = ball.addComponent<RigidBody>();
    GameObject& pole = s.create("Pole");
    pole.transform().setPosition({-3, 1, 0});
    auto& capsule = pole.addComponent<CapsuleCollider>();
    auto& box = *car.root->getComponent<BoxCollider>();
    auto& hinge = ball.addComponent<HingeJoint>();
    WheelCollider& wheel = *car.wheels[0];
    // Lets the bodies and wheels run in the simulation first, so the setters are tried on live
    // objects and not just on fresh ones.
    s.steps(20);

    struct Case {
        const char* what;
        // The log must contain this name followed by " refused".
        const char* field;
        std::function<void()> apply;
        std::function<bool()> unchanged;
    };
    // The numbers compared with are what the objects hold after the set-up. Velocities change as
    // the bodies move, so those rows ask only for a finite value. The zero rotation has nothing to
    // read back; its row rests on the message and on the poses checked after the last steps. The
    // spring rows spoil one of three values at a time, so each message has to name the right one.
    const Case cases[] = {
        {"zero sphere radius", "radius", [&] { sphere.setRadius(0); }, [&] { return sphere.radius() == 0.5f; }},
        {"negative sphere radius", "radius", [&] { sphere.setRadius(-1); }, [&] { return sphere.radius() == 0.5f; }},
        {"NaN sphere radius", "radius", [&] { sphere.setRadius(kNaN); }, [&] { return sphere.radius() == 0.5f; }},
        {"flat box", "size", [&] { box.setSize({0, 1, 1}); }, [&] { return box.size().x == 1.8f; }},
        {"NaN box centre", "center", [&] { box.setCenter({kNaN, 0, 0}); }, [&] { return box.center() == Vec3(0); }},
        {"negative capsule radius", "radius", [&] { capsule.setRadius(-1); }, [&] { return capsule.radius() == 0.5f; }},
        {"NaN capsule height", "height", [&] { capsule.setHeight(kNaN); }, [&] { return capsule.height() == 2; }},
        {"negative friction", "friction", [&] { capsule.setFriction(-1); }, [&] { return capsule.friction() == 0.6f; }},
        {"zero mass", "mass", [&] { ballBody.setMass(0); }, [&] { return ballBody.mass() == 1; }},
        {"negative mass", "mass", [&] { ballBody.setMass(-5); }, [&] { return ballBody.mass() == 1; }},
        {"NaN mass", "mass", [&] { ballBody.setMass(kNaN); }, [&] { return ballBody.mass() == 1; }},
        {"negative drag", "drag", [&] { ballBody.setDrag(-1); }, [&] { return ballBody.drag() == 0; }},
        {"NaN velocity", "velocity", [&] { ballBody.setVelocity({kNaN, 0, 0}); }, [&] { return math::isFinite(ballBody.velocity()); }},
        {"NaN force", "addForce", [&] { ballBody.addForce({0, kNaN, 0}, ForceMode::Impulse); }, [&] { return math::isFinite(ballBody.velocity()); }},
        {"infinite torque", "addTorque", [&] { ballBody.addTorque({kInf, 0, 0}); }, [&] { return math::isFinite(ballBody.angularVelocity()); }},
        {"zero rotation", "moveRotation", [&] { ballBody.moveRotation(Quat(0, 0, 0, 0)); }, [] { return true; }},
        {"NaN centre of mass", "centerOfMass", [&] { ballBody.setCenterOfMass({0, kNaN, 0}); }, [&] { return math::isFinite(ballBody.centerOfMass()); }},
        {"zero wheel radius", "radius", [&] { wheel.setRadius(0); }, [&] { return wheel.radius() == 0.35f; }},
        {"negative wheel radius", "radius", [&] { wheel.setRadius(-0.3f); }, [&] { return wheel.radius() == 0.35f; }},
        {"zero wheel mass", "mass", [&] { wheel.setMass(0); }, [&] { return wheel.mass() == 20; }},
        {"negative travel", "suspensionDistance", [&] { wheel.setSuspensionDistance(-0.1f); }, [&] { return wheel.suspensionDistance() == 0.2f; }},
        {"zero spring", "spring", [&] { wheel.setSuspensionSpring({0, 2500, 0.5f}); }, [&] { return wheel.suspensionSpring().spring == 30000; }},
        {"negative spring", "spring", [&] { wheel.setSuspensionSpring({-1, 2500, 0.5f}); }, [&] { return wheel.suspensionSpring().spring == 30000; }},
        {"negative damper", "damper", [&] { wheel.setSuspensionSpring({30000, -1, 0.5f}); }, [&] { return wheel.suspensionSpring().damper == 2500; }},
        {"target beyond the travel", "targetPosition", [&] { wheel.setSuspensionSpring({30000, 2500, 1.5f}); }, [&] { return wheel.suspensionSpring().targetPosition == 0.5f; }},
        {"NaN motor torque", "motorTorque", [&] { wheel.setMotorTorque(kNaN); }, [&] { return wheel.motorTorque() == 0; }},
        {"negative brake torque", "brakeTorque", [&] { wheel.setBrakeTorque(-10); }, [&] { return wheel.brakeTorque() == 0; }},
        {"NaN steer", "steerAngle", [&] { wheel.setSteerAngle(kNaN); }, [&] { return wheel.steerAngle() == 0; }},
        {"backward curve", "forwardFriction", [&] { wheel.setForwardFriction({2, 1, 1, 0.5f, 1}); }, [&] { return wheel.forwardFriction().extremumSlip == 1; }},
        {"negative stiffness", "sidewaysFriction", [&] { wheel.setSidewaysFriction({0.5f, 1, 1.5f, 0.8f, -1}); }, [&] { return wheel.sidewaysFriction().stiffness == 1; }},
        {"zero joint axis", "axis", [&] { hinge.setAxis(Vec3(0)); }, [&] { return hinge.axis() == Vec3(1, 0, 0); }},
        {"inverted hinge limits", "limits", [&] { hinge.setLimits(30, -30); }, [&] { return hinge.minAngle() == -45; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sphere's radius alone is tried three times, and without the reset the second and
        // third refusal would be silent and fail the check below.
        Log::resetOnce();  // each object logs a refused field once
        // Has to exist before apply() runs to catch its message, and is made anew for each row so
        // that an earlier refusal of the same field cannot count.
        LogCapture log;
        c.apply();
        EXPECT_TRUE(log.contains(std::string(c.field) + " refused")) << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_TRUE(c.unchanged());
    }
    {
        LogCapture log;
        s.physics.setGravity({0, kNaN, 0});
        EXPECT_TRUE(log.contains("gravity refused"));
        EXPECT_EQ(s.physics.gravity(), Vec3(0, -9.81f, 0));
    }
    // A bad value that got in unnoticed would show up in the poses only once the world moves on,
    // so the final checks come after another 50 steps. The wheel still touching the ground shows
    // that the car kept working and did not merely stay finite.
    s.steps(50);
    for (GameObject* o : {car.root, &ball, &pole}) EXPECT_TRUE(finitePose(*o)) << o->name();
    EXPECT_TRUE(math::isFinite(car.body->velocity()));
    EXPECT_TRUE(wheel.isGrounded());
    EXPECT_TRUE(std::isfinite(wheel.rpm()));
}

// Here the bad value goes round the body's setters: the transform accepts it, and the next steps
// have to bring a finite pose back.
TEST(BadValues, ABrokenPoseWrittenToABodysTransformNeverReachesTheWorld) {
    PhysicsScene s;
    s.groundBox();
    RigidBody& ball = s.dynamicBox({0, 0.5f, 0}, Vec3(1));
    s.steps(20);
    const Vec3 rest = ball.transform().position();
    // Only x is broken, yet the sound y of 1 must not be taken over either: the box has to end
    // within 5 cm of its resting place, about half a metre lower.
    ball.transform().setPosition({kNaN, 1, 0});
    s.steps(5);
    EXPECT_TRUE(math::isFinite(ball.transform().position()));
    EXPECT_TRUE(math::isFinite(ball.position()));
    EXPECT_NEAR(glm::distance(ball.transform().position(), rest), 0, 0.05f);
    // The box is now in the air and starts to fall, so only x is compared after the step.
    ball.transform().setPosition({3, 1, 0});  // a sound move still works afterwards
    s.steps(1);
    EXPECT_NEAR(ball.position().x, 3, 0.05f);
}

TEST(BadValues, CollisionMeshRefusesBrokenTriangles) {
    struct Case {
        std::vector<Vec3> vertices;
        std::vector<uint32_t> indices;
        const char* reason;
    };
    // Each row breaks one rule and leaves the rest sound. In the third, index 3 is one past the
    // last of three vertices.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}, "no triangles"},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}, "multiple of 3"},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}, "out of range"},
        {{{0, 0, 0}, {kNaN, 0, 0}, {0, 0, 1}}, {0, 1, 2}, "not finite"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CollisionMesh::create(c.vertices, c.indices, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The same triangle with finite corners and indices 0, 1, 2 is accepted, so the refusals above
    // come from the broken part. The error argument may be left out.
    EXPECT_NE(CollisionMesh::create({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}), nullptr);
}

}  // namespace
