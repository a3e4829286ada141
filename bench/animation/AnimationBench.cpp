#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/Compare.h"
#include "content/animation/HumanoidClips.h"
#include "content/animation/HumanoidRig.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/BlendTree.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

constexpr int kCharacters = 100;

// Pins both hands and both feet near where a rider's would be, moving a little each
// frame so that the solver never meets the same pose twice.
class RiderGoals : public Component {
public:
    float phase = 0;
    void onAnimatorIK(int) override {
        Animator& a = *gameObject().getComponent<Animator>();
        phase += 0.05f;
        const Vec3 root = transform().position();
        const Vec3 sway(0.03f * std::sin(phase), 0.02f * std::cos(phase), 0);
        const struct {
            AvatarIKGoal goal;
            Vec3 at;
        } goals[] = {{AvatarIKGoal::LeftHand, {-0.25f, 1.1f, 0.45f}},
                     {AvatarIKGoal::RightHand, {0.25f, 1.1f, 0.45f}},
                     {AvatarIKGoal::LeftFoot, {-0.15f, 0.3f, 0.25f}},
                     {AvatarIKGoal::RightFoot, {0.15f, 0.3f, 0.25f}}};
        for (const auto& g : goals) {
            a.setIKPositionWeight(g.goal, 1);
            a.setIKRotationWeight(g.goal, 1);
            a.setIKPosition(g.goal, root + g.at + sway);
            a.setIKRotation(g.goal, transform().rotation());
        }
    }
};

// The on-foot controller of a walking crowd: idle, walk and run blended by "Forward".
std::shared_ptr<AnimatorController> crowdController(bool ik) {
    const auto& clips = content::HumanoidClips::get();
    auto tree = std::make_shared<BlendTree>(BlendTree::twoD("Turn", "Forward"));
    tree->add(clips.idle, 0, 0).add(clips.walk, 0, 0.5f).add(clips.run, 0, 1);
    tree->add(clips.turnLeft, -1, 0).add(clips.turnRight, 1, 0);
    auto c = std::make_shared<AnimatorController>(ik ? "crowd" : "crowd without IK");
    c->addFloat("Forward");
    c->addFloat("Turn");
    c->addState("Grounded", tree);
    c->setIKPass(ik);
    return c;
}

// One frame of the crowd's animation: the animation phase, then the bones' world
// matrices, which drawing the meshes that hang on the bones needs every frame.
void animateCrowd(benchmark::State& state, bool ik) {
    World world;
    auto& system = world.addSystem<AnimationSystem>(world);
    auto controller = crowdController(ik);
    std::vector<Transform*> bones;
    for (int i = 0; i < kCharacters; ++i) {
        GameObject& o = world.scene().createObject("Pedestrian");
        o.transform().setPosition(Vec3(float(i % 10) * 2, 0, float(i / 10) * 2));
        Animator& a = content::buildHumanoidRig(o);
        a.setController(controller);
        a.setFloat("Forward", 0.3f + 0.007f * float(i));
        a.setFloat("Turn", 0.2f * std::sin(float(i)));
        o.addComponent<RiderGoals>();
        for (size_t b = 0; b < kHumanBoneCount; ++b) bones.push_back(a.boneTransform(HumanBone(b)));
    }
    world.tick(0);
    for (auto _ : state) {
        system.animate(1.0f / 60.0f);
        for (Transform* t : bones) benchmark::DoNotOptimize(t->localToWorld());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_AnimateCrowdNoIK(benchmark::State& state) { animateCrowd(state, false); }
BENCHMARK(BM_AnimateCrowdNoIK);

void BM_AnimateCrowdWithIK(benchmark::State& state) { animateCrowd(state, true); }
BENCHMARK(BM_AnimateCrowdWithIK);
BENCH_COMPARE(BM_AnimateCrowdWithIK, BM_AnimateCrowdNoIK, 1.5);

}  // namespace
