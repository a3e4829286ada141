#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "tests/fixtures/TestWorld.h"

namespace physics_test {

// A car as the tests build it: a box body and four wheels on child objects, in the order
// front right, front left, back right, back left.
struct Car {
    engine::GameObject* root = nullptr;
    engine::RigidBody* body = nullptr;
    std::array<engine::WheelCollider*, 4> wheels{};
};

struct CarDesign {
    float mass = 1200;              // kg
    engine::Vec3 bodySize{1.8f, 0.6f, 4.0f};
    float wheelbase = 2.6f;         // m
    float track = 1.6f;             // m
    float wheelHeight = -0.1f;      // m, object space height of the tops of the wheels
    float radius = 0.35f;
    float travel = 0.2f;
    float wheelMass = 20;
    engine::SuspensionSpring spring{30000, 2500, 0.5f};
    engine::Vec3 centerOfMass{0, -0.3f, 0};
    engine::WheelFrictionCurve forward{1.0f, 1.0f, 2.0f, 0.8f, 1.0f};
    engine::WheelFrictionCurve sideways{0.5f, 1.0f, 1.5f, 0.8f, 1.0f};
    float drag = 0;
};

// The headless scene with a physics world, stepped one physics step per frame.
class PhysicsScene {
public:
    PhysicsScene() : physics(tw.world().addSystem<engine::PhysicsSystem>()) {}

    engine::Scene& scene() { return tw.scene(); }
    engine::GameObject& create(const char* name = "Object", engine::Transform* parent = nullptr) {
        return tw.create(name, parent);
    }
    // Runs `n` frames of one physics step (0.02 s) each.
    void steps(int n) { tw.step(n, engine::Time::kFixedDeltaTime); }

    // A static box whose top face lies at y = top.
    engine::GameObject& groundBox(float top = 0, float size = 400);
    // A static triangle grid of (2 * cells * cells) triangles whose surface lies at y = top.
    engine::GameObject& groundMesh(int cells, float extent, float top = 0);
    engine::GameObject& staticBox(const engine::Vec3& position, const engine::Vec3& size);
    engine::RigidBody& dynamicBox(const engine::Vec3& position, const engine::Vec3& size, float mass = 1);
    Car car(const engine::Vec3& position, const CarDesign& design = {});

    testing_support::TestWorld tw;
    engine::PhysicsSystem& physics;
};

}  // namespace physics_test
