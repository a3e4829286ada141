#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/Compare.h"
#include "content/animation/HumanoidRig.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/player/OnFootAnimator.h"
#include "game/player/ThirdPersonCharacter.h"

using namespace engine;

namespace {

constexpr int kWalkers = 100;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kWalkSpeed = 1.4f;  // m/s, what the walk clip's root motion gives

// The heading each walker follows: round a circle, so that no one leaves the floor.
Vec3 heading(double time, int index) {
    const float a = float(time) * 0.5f + float(index);
    return Vec3(std::sin(a), 0, std::cos(a));
}

// The reference: the capsule's velocity set directly every physics step.
struct VelocityMover : Component {
    int index = 0;
    RigidBody* body = nullptr;
    void fixedUpdate() override {
        const Vec3 v = heading(time().timeSinceLevelLoad(), index) * kWalkSpeed;
        body->setVelocity(Vec3(v.x, body->velocity().y, v.z));
    }
};

// The measured case: the on-foot motor asked to walk every physics step.
struct WalkCommand : Component {
    int index = 0;
    game::ThirdPersonCharacter* motor = nullptr;
    void fixedUpdate() override { motor->Move(heading(time().timeSinceLevelLoad(), index) * 0.5f, false, false); }
};

void scene(World& world) {
    Log::setEcho(false);
    world.addSystem<PhysicsSystem>();
    world.addSystem<AnimationSystem>(world);
    world.newScene("bench");
    GameObject& floor = world.scene().createObject("Floor");
    floor.transform().setPosition(Vec3(0, -0.5f, 0));
    floor.addComponent<BoxCollider>().setSize(Vec3(400, 1, 400));
}

GameObject& capsuleBody(World& world, int i) {
    GameObject& o = world.scene().createObject("Walker");
    o.transform().setPosition(Vec3(float(i % 10) * 4.0f - 18, 0, float(i / 10) * 4.0f - 18));
    auto& body = o.addComponent<RigidBody>();
    body.setMass(70);
    body.setConstraints(RigidbodyConstraints::FreezeRotation);
    auto& capsule = o.addComponent<CapsuleCollider>();
    capsule.setRadius(0.3f);
    capsule.setHeight(1.8f);
    capsule.setCenter(Vec3(0, 0.9f, 0));
    return o;
}

void run(benchmark::State& state, World& world) {
    for (int i = 0; i < 30; ++i) world.tick(kFrame);  // settle on the floor
    for (auto _ : state) world.tick(kFrame);
    state.SetItemsProcessed(state.iterations() * kWalkers);
}

void BM_CapsulesMovedByVelocity(benchmark::State& state) {
    World world;
    scene(world);
    for (int i = 0; i < kWalkers; ++i) {
        GameObject& o = capsuleBody(world, i);
        auto& m = o.addComponent<VelocityMover>();
        m.index = i;
        m.body = o.getComponent<RigidBody>();
    }
    run(state, world);
}
BENCHMARK(BM_CapsulesMovedByVelocity)->Unit(benchmark::kMicrosecond);

void BM_WalkingCharacters(benchmark::State& state) {
    World world;
    scene(world);
    const auto controller = std::shared_ptr<const AnimatorController>(game::OnFootAnimator::build(false));
    for (int i = 0; i < kWalkers; ++i) {
        GameObject& o = world.scene().build([&]() -> GameObject& {
            GameObject& w = capsuleBody(world, i);
            content::buildHumanoidRig(w).setController(controller);
            w.addComponent<AudioSource>();
            auto& motor = w.addComponent<game::ThirdPersonCharacter>();
            motor.m_GroundCheckDistance = 0.3f;
            auto& walk = w.addComponent<WalkCommand>();
            walk.index = i;
            walk.motor = &motor;
            return w;
        });
        (void)o;
    }
    run(state, world);
}
BENCHMARK(BM_WalkingCharacters)->Unit(benchmark::kMicrosecond);
// Each walker adds to the reference's body and capsule a ground ray, two headroom sphere
// casts and the posing of 17 bones from a five-clip blend every frame, which costs about
// 4.5 times the reference on our machines; 7 leaves room for a loaded machine and still
// flags a slide into per-step allocation or repeated lookups.
BENCH_COMPARE(BM_WalkingCharacters, BM_CapsulesMovedByVelocity, 7.0);

}  // namespace
