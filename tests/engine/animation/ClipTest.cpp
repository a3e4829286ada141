/*
 * Checks the data side of animation: how clips sample poses and add up root motion, how blend
 * trees weigh their children, and that the humanoid rig and clip set are complete. Clips and trees
 * are called directly, without a scene, and compared with values worked out by hand or by a plain
 * reference search in the test. Only the rig test builds objects in a world. Times given to a clip
 * may lie outside its length, and much of the testing is about what happens then.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

#include "content/animation/HumanoidClips.h"
#include "engine/animation/BlendTree.h"
#include "tests/engine/animation/AnimationFixture.h"

using namespace engine;

namespace {

TEST(AnimationClipTest, RootMotionAddsWholeCyclesOfALoopingClip) {
    AnimationClip walk("walk", 1, true);
    walk.addRootKey(0, Vec3(0));
    walk.addRootKey(1, Vec3(0, 0, 1.4f));
    AnimationClip turn("turn", 1, true);
    turn.addRootKey(0, Vec3(0));
    turn.addRootKey(1, Vec3(0, 0, 1), 90);
    AnimationClip once("once", 1, false);
    once.addRootKey(0, Vec3(0));
    once.addRootKey(1, Vec3(0, 0, 1));
    struct Case {
        const AnimationClip* clip;
        // In seconds, counted on through the loops.
        double from, to;
        Vec3 position;
        float yaw;
    };
    const Case cases[] = {
        {&walk, 0.2, 0.5, {0, 0, 0.42f}, 0},
        {&walk, 0.9, 1.1, {0, 0, 0.28f}, 0},   // across the loop point
        {&walk, 0.5, 3.5, {0, 0, 4.2f}, 0},    // three cycles
        {&turn, 0, 2, {1, 0, 1}, 180},         // the second cycle starts turned right
        {&once, 0.5, 3, {0, 0, 0.5f}, 0},      // held at the end
        {&walk, 0.5, 0.5, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        const RootDelta d = c.clip->rootMotion(c.from, c.to);
        EXPECT_LT(glm::length(d.position - c.position), 1e-4f) << c.clip->name() << " " << c.from << ".." << c.to;
        EXPECT_NEAR(d.yaw, c.yaw, 1e-3f);
    }
}

// A looping clip wraps time both ways: 2.5 s reads as 0.5 s, and -0.5 s as 1.5 s, where the head
// is halfway back from 60 degrees and the hips are three quarters of the way to -0.2.
TEST(AnimationClipTest, SamplingInterpolatesWrapsAndHolds) {
    AnimationClip loop("loop", 2, true);
    loop.addEulerKey(HumanBone::Head, 0, Vec3(0, 0, 0));
    loop.addEulerKey(HumanBone::Head, 1, Vec3(0, 60, 0));
    loop.addEulerKey(HumanBone::Head, 2, Vec3(0, 0, 0));
    loop.addHipsOffsetKey(0, Vec3(0));
    loop.addHipsOffsetKey(2, Vec3(0, -0.2f, 0));
    loop.addEulerKey(HumanBone::Neck, std::nanf(""), Vec3(10, 0, 0));  // ignored
    Pose p;
    struct Case { float time; float yaw; float hips; };
    for (const Case& c : {Case{0.5f, 30, -0.05f}, Case{1, 60, -0.1f}, Case{2.5f, 30, -0.05f}, Case{-0.5f, 30, -0.15f}}) {
        loop.sample(c.time, p);
        EXPECT_NEAR(math::angle(p.rotations[size_t(HumanBone::Head)], math::euler(0, c.yaw, 0)), 0, 0.01f) << c.time;
        EXPECT_NEAR(p.hipsOffset.y, c.hips, 1e-4f) << c.time;
        EXPECT_EQ(p.rotations[size_t(HumanBone::Neck)], math::identity());
    }
    // A negative length is replaced by one second.
    AnimationClip bad("bad", -3, false);
    EXPECT_EQ(bad.length(), 1.0f);
}

// A sampled rotation is the slerp between the keys round it, to the bit, however the
// keys were added: in time order or not, on tracks that share their key times with
// other tracks or not, for keys close together, far apart or on opposite sides of the
// sphere, and at times just short of a key.
TEST(AnimationClipTest, SamplesAreExactlyTheSlerpBetweenTheKeys) {
    // Chosen for the branches of a slerp: two keys 0.001 degrees apart, a negated quaternion on
    // the far side of the sphere, and wide turns on either side of it. First and last are equal,
    // so the loop closes.
    const Quat keys[] = {
        math::euler(0, 0, 0),     math::euler(10, 80, -5),  math::euler(10, 80.001f, -5),
        -math::euler(30, -40, 20), math::euler(-170, 5, 90), math::euler(0, 0, 0),
    };
    constexpr int kKeys = int(std::size(keys));
    const float times[kKeys] = {0, 0.3f, 0.55f, 0.9f, 1.4f, 2};
    AnimationClip clip("mixed", 2, true);
    // Head: keys in order; Neck: the same times, added backwards; Chest: its own times.
    for (int k = 0; k < kKeys; ++k) clip.addRotationKey(HumanBone::Head, times[k], keys[k]);
    // Shifted by two keys, so that Neck shares its times with Head but not its rotations; mixing
    // up the two tracks would show.
    for (int k = kKeys - 1; k >= 0; --k) clip.addRotationKey(HumanBone::Neck, times[k], keys[(k + 2) % kKeys]);
    // These times run from 0.1 to 1.5 s, so the track also has stretches before its first key and
    // after its last, where that key is held.
    for (int k : {3, 0, 5, 1, 4, 2}) clip.addRotationKey(HumanBone::Chest, times[k] * 0.7f + 0.1f, keys[k]);
    for (int k = 0; k < kKeys; ++k) clip.addHipsOffsetKey(times[k], Vec3(0, 0.1f * float(k), 0));

    struct Track {
        HumanBone bone;
        std::vector<std::pair<float, Quat>> keys;  // in time order
    };
    // The reference copy of the same keys, sorted by hand and kept apart from the clip's own
    // storage.
    std::vector<Track> tracks(3);
    tracks[0].bone = HumanBone::Head;
    tracks[1].bone = HumanBone::Neck;
    tracks[2].bone = HumanBone::Chest;
    for (int k = 0; k < kKeys; ++k) {
        tracks[0].keys.emplace_back(times[k], keys[k]);
        tracks[1].keys.emplace_back(times[k], keys[(k + 2) % kKeys]);
    }
    for (int k = 0; k < kKeys; ++k) tracks[2].keys.emplace_back(times[k] * 0.7f + 0.1f, keys[k]);

    std::vector<float> at;
    for (int step = 0; step < 400; ++step) at.push_back(float(step) * 0.005f);  // one cycle
    // The largest float below a key's time must still use the segment that ends there, with a
    // fraction just under or at 1.
    for (int k = 1; k < kKeys; ++k) at.push_back(std::nextafter(times[k], 0.0f));
    Pose pose;
    for (const float t : at) {
        clip.sample(t, pose);
        for (const Track& track : tracks) {
            // Finds the last key at or before t. Before the first key i stays 0 and the test on t
            // below fails, so the first key is held; past the last key it is held likewise.
            size_t i = 0;
            while (i + 1 < track.keys.size() && track.keys[i + 1].first <= t) ++i;
            Quat want = track.keys[i].second;
            if (i + 1 < track.keys.size() && t > track.keys[i].first) {
                const float f = (t - track.keys[i].first) / (track.keys[i + 1].first - track.keys[i].first);
                want = math::slerp(track.keys[i].second, track.keys[i + 1].second, f);
            }
            const Quat got = pose.rotations[size_t(track.bone)];
            // Bits are compared rather than values, as == would let 0 and -0 pass for the same.
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(got[c]), std::bit_cast<uint32_t>(want[c]))
                    << humanBoneName(track.bone) << " at " << t << ", component " << c;
        }
    }
}

TEST(BlendTreeTest, OneDimensionalWeightsMixTheTwoNeighbours) {
    auto clip = std::make_shared<AnimationClip>("c", 1, true);
    BlendTree t = BlendTree::oneD("Forward");
    t.add(clip, 1).add(clip, 0).add(clip, 0.5f);  // out of order on purpose
    struct Case { float x; std::vector<float> w; };
    const Case cases[] = {
        {-1, {0, 1, 0}}, {0, {0, 1, 0}}, {0.25f, {0, 0.5f, 0.5f}}, {0.5f, {0, 0, 1}},
        {0.9f, {0.8f, 0, 0.2f}}, {2, {1, 0, 0}}, {std::nanf(""), {0, 1, 0}},
    };
    std::vector<float> w;
    for (const Case& c : cases) {
        t.weights(c.x, 0, w);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.w[i], 1e-5f) << "x " << c.x << " child " << i;
    }
}

TEST(BlendTreeTest, TwoDimensionalWeightsAreWholeAtEachChildAndSumToOne) {
    auto clip = std::make_shared<AnimationClip>("c", 1, true);
    BlendTree t = BlendTree::twoD("Turn", "Forward");
    const Vec2 points[] = {{0, 0}, {0, 0.5f}, {0, 1}, {-1, 0.5f}, {1, 0.5f}};
    for (const Vec2& p : points) t.add(clip, p.x, p.y);
    std::vector<float> w;
    for (size_t i = 0; i < 5; ++i) {
        t.weights(points[i].x, points[i].y, w);
        for (size_t j = 0; j < 5; ++j) EXPECT_NEAR(w[j], i == j ? 1.0f : 0.0f, 1e-5f);
    }
    // (3, 3) lies outside all the points and must still give weights that are not negative and sum
    // to 1.
    for (const Vec2& p : {Vec2(0.3f, 0.7f), Vec2(-0.5f, 0.1f), Vec2(3, 3), Vec2(0, 0.25f)}) {
        t.weights(p.x, p.y, w);
        EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, 1e-5f);
        for (float v : w) EXPECT_GE(v, 0.0f);
    }
    t.weights(0, 0.25f, w);  // halfway between idle and walk, straight ahead
    EXPECT_NEAR(w[0], 0.5f, 1e-4f);
    EXPECT_NEAR(w[1], 0.5f, 1e-4f);
}

TEST(HumanoidRigTest, BuildsEveryBoneAtItsPlaceAndTheAnimatorFindsThem) {
    animation_test::AnimationFixture f;
    GameObject& root = f.tw.create("Human");
    // Set before the rig is built, as the bones take the root's layer when they are made.
    root.setLayer(9);
    root.transform().setPosition(Vec3(3, 0, 4));
    Animator& a = content::buildHumanoidRig(root);
    EXPECT_EQ(&a.gameObject(), &root);
    const content::HumanoidProportions p;
    for (size_t b = 0; b < kHumanBoneCount; ++b) {
        Transform* t = a.boneTransform(HumanBone(b));
        ASSERT_NE(t, nullptr) << humanBoneName(HumanBone(b));
        EXPECT_EQ(t->gameObject().name(), humanBoneName(HumanBone(b)));
        EXPECT_EQ(t->gameObject().layer(), 9);
        if (HumanBone(b) != HumanBone::Hips) {
            EXPECT_EQ(&t->parent()->gameObject(), &a.boneTransform(humanBoneParent(HumanBone(b)))->gameObject());
        }
    }
    // The root stands at y = 0, so world heights equal the rig's own measures; its x of 3 is what
    // the hands are compared with below.
    EXPECT_NEAR(a.boneTransform(HumanBone::Hips)->position().y, p.hipsHeight(), 1e-5f);
    EXPECT_NEAR(a.boneTransform(HumanBone::LeftFoot)->position().y, p.ankleHeight, 1e-5f);
    EXPECT_LT(a.boneTransform(HumanBone::LeftHand)->position().x, 3.0f) << "left is -X";
    EXPECT_GT(a.boneTransform(HumanBone::RightHand)->position().x, 3.0f);
    EXPECT_EQ(&content::buildHumanoidRig(root), &a) << "an existing animator is kept";
}

TEST(HumanoidClipsTest, EveryClipIsNamedAndGivesAFinitePose) {
    const auto& clips = content::HumanoidClips::get();
    const auto all = clips.all();
    // This number has to change along with the set of clips.
    EXPECT_EQ(all.size(), 23u);
    Pose p;
    for (const auto& c : all) {
        ASSERT_TRUE(c);
        // Looking up by name must give back the same clip, so two clips sharing a name would fail
        // here.
        EXPECT_EQ(clips.byName(c->name()), c);
        // Fractions of the length; 1.5 goes past the end, where a clip wraps or holds.
        for (float t : {0.0f, 0.3f, 0.77f, 1.5f}) {
            c->sample(t * c->length(), p);
            for (const Quat& q : p.rotations) ASSERT_TRUE(math::isFinite(q)) << c->name();
            ASSERT_TRUE(math::isFinite(p.hipsOffset));
        }
    }
    EXPECT_EQ(clips.byName("Nothing"), nullptr);
    struct Speed { content::HumanoidClips::Clip clip; float metresPerSecond; };
    for (const Speed& s : {Speed{clips.walk, 1.4f}, Speed{clips.run, 3.5f}, Speed{clips.companionRun, 3.2f},
                           Speed{clips.idle, 0}, Speed{clips.sitDriveCar, 0}}) {
        // The distance covered in the first two seconds, halved: 2.8 m for the walk gives 1.4 m/s.
        EXPECT_NEAR(s.clip->rootMotion(0, 2).position.z / 2, s.metresPerSecond, 1e-3f) << s.clip->name();
    }
}

}  // namespace
